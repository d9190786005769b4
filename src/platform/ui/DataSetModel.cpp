#include "DataSetModel.h"

#include "DBDateEdit.h"
#include "platform/db/Collation.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <thread>

namespace ui {

namespace {
// Counts a structural change of the model while it is passed on to the views.
struct Changing
{
    explicit Changing(int& counter) : m_counter(counter) { ++m_counter; }
    ~Changing() { --m_counter; }
    int& m_counter;
};

// Asks for memory that is read soon.
inline void prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}
} // namespace

QString compactDateTimeFormat(const QLocale& locale)
{
    // a grid asks once for each cell it shows: the pattern is made once for each locale
    thread_local QLocale lastLocale(QLocale::C);
    thread_local QString lastPattern;
    if (!lastPattern.isEmpty() && locale == lastLocale)
        return lastPattern;
    QString date = DBDateEdit::dateFormat(locale);
    static const QRegularExpression blankAfterMark(QStringLiteral("([^\\s\\w'])\\s+"));
    date.replace(blankAfterMark, QStringLiteral("\\1"));
    static const QRegularExpression oneDigitDay(QStringLiteral("(?<!d)d(?!d)"));
    static const QRegularExpression oneDigitMonth(QStringLiteral("(?<!M)M(?!M)"));
    date.replace(oneDigitDay, QStringLiteral("dd"));
    date.replace(oneDigitMonth, QStringLiteral("MM"));
    lastLocale = locale;
    lastPattern = date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    return lastPattern;
}

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent), m_searchTimer(new QTimer(this))
{
    // a command that waits for a dataset's rows shows the busy cursor meanwhile
    static const bool busyCursor = [] {
        db::DataSet::setWaitIndicator([](bool waiting) {
            if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                return;
            if (waiting)
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QGuiApplication::restoreOverrideCursor();
        });
        return true;
    }();
    (void)busyCursor;
    m_searchTimer->setSingleShot(true);
    // The index is read a moment after a key or a move to another column: a key typed at once reads
    // the rows on threads, which is quicker than waiting for the whole index.
    m_searchTimer->setInterval(searchIndexDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, &DataSetModel::indexWhileIdle);
    // rows that arrive later join the search index too
    connect(this, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_searchColumn >= 0)
            m_searchTimer->start();
    });
}

db::DataSet* DataSetModel::dataSet() const
{
    return m_dataSet;
}

void DataSetModel::setDataSource(db::DataSource* source)
{
    m_source = source;
    connectDataSet();
    onReset();
}

void DataSetModel::connectDataSet()
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = m_source ? m_source->dataSet() : nullptr;
    if (!m_dataSet)
        return;
    db::DataSet* ds = m_dataSet;
    m_connections = {
        connect(ds, &db::DataSet::dataReset, this, &DataSetModel::onReset),
        connect(ds, &db::DataSet::rowInserted, this, &DataSetModel::onInserted),
        connect(ds, &db::DataSet::rowRemoved, this, &DataSetModel::onRemoved),
        connect(ds, &db::DataSet::rowChanged, this, &DataSetModel::onChanged),
        connect(ds, &db::DataSet::rowsFetched, this, &DataSetModel::onFetched),
    };
}

void DataSetModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    resolveFields();
    endResetModel();
}

void DataSetModel::setPreviewField(const QString& fieldName, bool multiLine)
{
    beginResetModel();
    m_previewField = fieldName;
    m_previewMultiLine = multiLine;
    resolveFields();
    endResetModel();
}

void DataSetModel::resolveFields()
{
    m_fieldIndexes.assign(m_columns.size(), -1);
    m_previewIndex = -1;
    clearSearchIndex();
    if (m_searchColumn >= 0)
        m_searchTimer->start();
    if (!m_dataSet || !m_dataSet->active())
        return;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (const db::Field* f = m_dataSet->findField(m_columns[i].fieldName))
            m_fieldIndexes[i] = f->index();
    if (!m_previewField.isEmpty())
        if (const db::Field* f = m_dataSet->findField(m_previewField))
            m_previewIndex = f->index();
}

int DataSetModel::columnOfField(const QString& fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int DataSetModel::fieldIndex(int column) const
{
    return column >= 0 && column < static_cast<int>(m_fieldIndexes.size()) ? m_fieldIndexes[column] : -1;
}

// --- view order ------------------------------------------------------------------------------------

void DataSetModel::buildOrder()
{
    m_order.clear();
    m_position.clear();
    const int field = fieldIndex(m_sortColumn);
    if (field < 0 || !m_dataSet || m_rows == 0)
        return;
    m_order = m_dataSet->sortedOrder(field, m_sortOrder);
    bool same = true;
    for (size_t v = 0; v < m_order.size() && same; ++v)
        same = m_order[v] == static_cast<int>(v);
    if (same) {
        m_order.clear(); // the dataset's order is the sorted one: rows read later may simply follow
        return;
    }
    m_position.assign(m_order.size(), 0);
    for (size_t v = 0; v < m_order.size(); ++v)
        m_position[m_order[v]] = static_cast<int>(v);
}

int DataSetModel::dataSetRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= m_rows)
        return -1;
    return m_order.empty() ? viewRow : m_order[viewRow];
}

int DataSetModel::viewRow(int dataSetRow) const
{
    if (dataSetRow < 0 || dataSetRow >= m_rows)
        return -1;
    return m_position.empty() ? dataSetRow : m_position[dataSetRow];
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        column = -1;
    const int field = fieldIndex(column);
    if (field >= 0 && m_dataSet && m_dataSet->reading() && !readOrderFits(field, order))
        waitForRows(); // the rows not read yet could come anywhere in this order
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(before.size());
    for (const QModelIndex& i : before)
        rowsBefore.push_back(dataSetRow(i.row()));
    m_sortColumn = column;
    m_sortOrder = order;
    buildOrder();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(viewRow(rowsBefore[i]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- following the dataset ------------------------------------------------------------------------

bool DataSetModel::readOrderFits(int field, Qt::SortOrder order) const
{
    return m_dataSet->inOrder(field, order, 0, m_dataSet->recordCount() - 1);
}

void DataSetModel::waitForRows()
{
    if (!m_dataSet || !m_dataSet->reading() || m_waiting)
        return;
    m_waiting = true;
    try {
        m_dataSet->fetchAll();
    } catch (...) {
        m_waiting = false;
        throw;
    }
    m_waiting = false;
}

void DataSetModel::onReset()
{
    const db::Field* sortField = m_dataSet && m_dataSet->active() && m_sortColumn >= 0 &&
                                         m_sortColumn < static_cast<int>(m_columns.size())
                                     ? m_dataSet->findField(m_columns[m_sortColumn].fieldName)
                                     : nullptr;
    if (sortField && m_dataSet->reading() && !readOrderFits(sortField->index(), m_sortOrder)) {
        // the first rows do not come in the grid's order: sorting them needs them all
        m_resetting = true;
        try {
            waitForRows();
        } catch (...) {
            m_resetting = false;
            throw;
        }
        m_resetting = false;
    }
    Changing changing(m_changing);
    beginResetModel();
    m_rows = m_dataSet && m_dataSet->active() ? m_dataSet->recordCount() : 0;
    resolveFields();
    buildOrder();
    endResetModel();
}

void DataSetModel::onInserted(int row)
{
    Changing changing(m_changing);
    // A new row shows where the dataset put it: before the row that had its index, or last.
    int at = row;
    if (!m_order.empty())
        at = row < m_rows ? m_position[row] : m_rows;
    beginInsertRows({}, at, at);
    ++m_rows;
    if (row < m_search.rows())
        indexSearchRow(row, SearchEdit::Insert);
    if (!m_order.empty()) {
        for (int& r : m_order)
            if (r >= row)
                ++r;
        m_order.insert(m_order.begin() + at, row);
        m_position.assign(m_order.size(), 0);
        for (size_t v = 0; v < m_order.size(); ++v)
            m_position[m_order[v]] = static_cast<int>(v);
    }
    endInsertRows();
}

// Rows read later, at the end of the dataset: at the end of the view while the sort holds. Rows out
// of the sorted order (a dataset read in another order) wait for the rest, which are then sorted once.
void DataSetModel::onFetched(int first, int last)
{
    if (!m_dataSet || last < first || m_resetting)
        return; // a reset follows and counts them
    if (first != m_rows && !m_waiting) {
        onReset(); // out of step with the dataset: start again from its rows
        return;
    }
    if (first != m_rows)
        return;
    const int field = fieldIndex(m_sortColumn);
    const bool keepsOrder =
        field < 0 || (m_order.empty() && m_dataSet->inOrder(field, m_sortOrder, first - 1, last));
    {
        Changing changing(m_changing);
        beginInsertRows({}, first, last);
        m_rows = last + 1;
        if (!m_order.empty()) {
            for (int r = first; r <= last; ++r) {
                m_position.push_back(static_cast<int>(m_order.size()));
                m_order.push_back(r);
            }
        }
        endInsertRows();
    }
    if (keepsOrder || m_waiting)
        return;
    waitForRows();
    sort(m_sortColumn, m_sortOrder);
}

void DataSetModel::onRemoved(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    Changing changing(m_changing);
    const int at = viewRow(row);
    beginRemoveRows({}, at, at);
    --m_rows;
    if (row < m_search.rows())
        m_search.remove(row);
    if (!m_order.empty()) {
        m_order.erase(m_order.begin() + at);
        for (int& r : m_order)
            if (r > row)
                --r;
        m_position.assign(m_order.size(), 0);
        for (size_t v = 0; v < m_order.size(); ++v)
            m_position[m_order[v]] = static_cast<int>(v);
    }
    endRemoveRows();
}

void DataSetModel::onChanged(int row)
{
    if (row >= 0 && row < m_search.rows())
        indexSearchRow(row, SearchEdit::Replace);
    const int at = viewRow(row);
    if (at < 0 || m_columns.empty())
        return;
    emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    // the row's height may change with its preview or a multi-line text
    bool varying = m_previewIndex >= 0;
    for (const GridColumn& c : m_columns)
        varying = varying || (c.multiLine && c.visible);
    if (varying)
        emit headerDataChanged(Qt::Vertical, at, at);
}

// --- values ----------------------------------------------------------------------------------------

namespace {
QString formatted(const QVariant& value, db::FieldType type, GridColumn::Format format)
{
    if (format == GridColumn::CompactDateTime && type == db::FieldType::DateTime && !value.isNull()) {
        const QLocale locale;
        return locale.toString(value.toDateTime(), compactDateTimeFormat(locale));
    }
    return db::Field::toText(value, type);
}
} // namespace

QString DataSetModel::textAt(int dataSetRow, int fieldIndex, GridColumn::Format format) const
{
    if (!m_dataSet || fieldIndex < 0 || dataSetRow < 0)
        return QString();
    return formatted(m_dataSet->valueAt(dataSetRow, fieldIndex), m_dataSet->field(fieldIndex).dataType(),
                     format);
}

QString DataSetModel::displayText(int viewRow, int column) const
{
    const int field = fieldIndex(column);
    if (field < 0)
        return QString();
    QString text = textAt(dataSetRow(viewRow), field, m_columns[column].format);
    // A column of one line shows a text of several on one line, its breaks as blanks; drawn as they
    // are, the lines would overlap in the row.
    if (!m_columns[column].multiLine && (text.contains(u'\n') || text.contains(u'\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(u'\r', u' ');
        text.replace(u'\n', u' ');
    }
    return text;
}

QString DataSetModel::previewText(int viewRow) const
{
    return textAt(dataSetRow(viewRow), m_previewIndex);
}

// --- incremental search ------------------------------------------------------------------------

QString DataSetModel::searchText(int dataSetRow, int column) const
{
    const int field = fieldIndex(column);
    const QVariant value = field < 0 ? QVariant() : m_dataSet->valueAt(dataSetRow, field);
    if (value.isNull())
        return QString();
    const db::FieldType type = m_dataSet->field(field).dataType();
    return type == db::FieldType::String || type == db::FieldType::Memo
               ? value.toString()
               : formatted(value, type, m_columns[column].format);
}

bool DataSetModel::searchIndexFits(int column) const
{
    if (column != m_searchColumn || fieldIndex(column) < 0 || m_search.rows() > m_rows)
        return false;
    // other values are written as the locale writes them
    const db::FieldType type = m_dataSet->field(fieldIndex(column)).dataType();
    return type == db::FieldType::String || type == db::FieldType::Memo || QLocale() == m_searchLocale;
}

void DataSetModel::clearSearchIndex() const
{
    m_search.clear();
    m_searchLocale = QLocale();
}

// Texts are read as their stored UTF-8, which the index decodes only for the texts it has not seen;
// other values, and the record being edited, as the grid shows them.
int DataSetModel::searchBytesField() const
{
    const int field = fieldIndex(m_searchColumn);
    if (field < 0)
        return -1;
    const db::FieldType type = m_dataSet->field(field).dataType();
    return type == db::FieldType::String || type == db::FieldType::Memo ? field : -1;
}

void DataSetModel::indexSearchRow(int dataSetRow, SearchEdit edit) const
{
    const int field = searchBytesField();
    std::string_view bytes;
    const bool stored = field >= 0 && m_dataSet->textBytesAt(dataSetRow, field, &bytes);
    const QString text = stored ? QString() : searchText(dataSetRow, m_searchColumn);
    switch (edit) {
    case SearchEdit::Append:
        stored ? m_search.appendUtf8(bytes) : m_search.append(text);
        break;
    case SearchEdit::Insert:
        stored ? m_search.insertUtf8(dataSetRow, bytes) : m_search.insert(dataSetRow, text);
        break;
    case SearchEdit::Replace:
        stored ? m_search.replaceUtf8(dataSetRow, bytes) : m_search.replace(dataSetRow, text);
        break;
    }
}

namespace {
// The stored texts of a column in the rows rowOf(from)..rowOf(to - 1), a batch at a time: rows lie
// apart in memory, and asking for a batch of them ahead lets the waits for their memory overlap.
// give(i, bytes) takes the text of row rowOf(i), nullptr for a row whose text is not stored as the
// grid shows it; between batches goOn(i) may stop the walk before i.
template <typename RowOf, typename Give, typename GoOn>
void forStoredTexts(const db::DataSet& dataSet, int field, int from, int to, RowOf rowOf, Give give,
                    GoOn goOn)
{
    constexpr int batch = 64;
    std::array<std::string_view, batch> bytes;
    std::array<bool, batch> stored{};
    for (int i = from; i < std::min(from + batch, to); ++i)
        dataSet.prefetchRow(rowOf(i));
    for (int first = from; first < to; first += batch) {
        if (first > from && !goOn(first))
            return;
        const int n = std::min(batch, to - first);
        // the next batch's rows come from memory while this one's are read
        for (int i = first + batch; i < std::min(first + 2 * batch, to); ++i)
            dataSet.prefetchRow(rowOf(i));
        for (int i = 0; i < n; ++i) {
            stored[i] = field >= 0 && dataSet.textBytesAt(rowOf(first + i), field, &bytes[i]);
            if (stored[i] && !bytes[i].empty())
                prefetch(bytes[i].data());
        }
        for (int i = 0; i < n; ++i)
            give(first + i, stored[i] ? &bytes[i] : nullptr);
    }
}

int sameRow(int row)
{
    return row;
}

// Runs work(part, first, last) over the rows from..to - 1 in parts of like size, one part on this
// thread and the others on threads of their own, and rethrows the first failure once all have ended.
template <typename Work>
void onThreads(int parts, int from, int to, Work work)
{
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    const qint64 rows = to - from;
    const auto guarded = [&](int part) {
        try {
            work(part, from + static_cast<int>(rows * part / parts),
                 from + static_cast<int>(rows * (part + 1) / parts));
        } catch (...) {
            failures[static_cast<size_t>(part)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(static_cast<size_t>(parts - 1));
        for (int part = 1; part < parts; ++part)
            helpers.emplace_back(guarded, part);
        guarded(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

int gatherThreads(int rows)
{
    return std::min(
        {static_cast<int>(std::thread::hardware_concurrency()), 8, rows / DataSetModel::gatherRowsPerThread});
}
} // namespace

// The rest of the index at once, its rows gathered in ranges on several threads, so that a search
// that waits for the index waits a fraction of the time. Only stored texts are gathered so; nothing
// touches the rows meanwhile, as this thread waits for the others.
bool DataSetModel::indexSearchRowsAtOnce() const
{
    const int field = searchBytesField();
    const int first = m_search.rows();
    const int left = m_rows - first;
    const int threads = gatherThreads(left);
    if (field < 0 || threads < 2)
        return false;
    std::vector<PrefixIndex::Utf8Rows> parts(threads);
    std::vector<std::vector<int>> later(threads); // rows whose texts are not stored as they are shown
    onThreads(threads, first, m_rows, [&](int part, int from, int to) {
        forStoredTexts(
            *m_dataSet, field, from, to, sameRow,
            [&](int row, const std::string_view* bytes) {
                if (bytes) {
                    parts[part].add(*bytes);
                } else {
                    parts[part].addLater();
                    later[part].push_back(row);
                }
            },
            [](int) { return true; });
    });
    m_search.appendRows(parts);
    for (const std::vector<int>& rows : later)
        for (const int row : rows)
            m_search.replace(row, searchText(row, m_searchColumn));
    return true;
}

void DataSetModel::indexSearchRows(qint64 budgetNs) const
{
    if (budgetNs < 0 && indexSearchRowsAtOnce())
        return;
    QElapsedTimer time;
    time.start();
    int batches = 0;
    forStoredTexts(
        *m_dataSet, searchBytesField(), m_search.rows(), m_rows, sameRow,
        [this](int row, const std::string_view* bytes) {
            if (bytes)
                m_search.appendUtf8(*bytes);
            else
                m_search.append(searchText(row, m_searchColumn));
        },
        [&](int) { return budgetNs < 0 || ++batches % 4 != 0 || time.nsecsElapsed() <= budgetNs; });
}

void DataSetModel::indexWhileIdle()
{
    if (fieldIndex(m_searchColumn) < 0)
        return;
    if (!searchIndexFits(m_searchColumn))
        clearSearchIndex();
    // While rows are still being read, the index waits (the rows that come start the timer again): it
    // grows in steps that would hold the program up longer than a key may wait, and a key reads the
    // rows themselves meanwhile. Then it is read at once on several threads, or a slice at a time
    // short enough for the program to answer keys and paint.
    if (m_dataSet->reading())
        return;
    if (!indexSearchRowsAtOnce())
        indexSearchRows(8'000'000);
    if (m_search.rows() < m_rows)
        m_searchTimer->start();
}

void DataSetModel::prepareSearch(int column)
{
    if (fieldIndex(column) < 0)
        return;
    if (!searchIndexFits(column)) {
        clearSearchIndex();
        m_searchColumn = column;
    }
    if (m_search.rows() < m_rows)
        m_searchTimer->start();
}

// The first view row in from..to - 1 whose text in the search column begins with the typed text,
// looked for on several threads at once, each over a range of the rows: a key typed before the
// search index is whole need not wait for it. Texts not stored as the grid shows them (the record
// being edited) and bytes that are not plain UTF-8 are read here, as the grid shows them. -1 when
// none; notScanned when the column's texts are not read so, or the rows are too few to share.
int DataSetModel::scanForPrefix(const QString& text, int from, int to) const
{
    const int field = searchBytesField();
    const int threads = gatherThreads(to - from);
    if (field < 0 || threads < 2 || text.size() > PrefixIndex::maxChars)
        return notScanned;
    // The column's first letters rule out most rows at a byte each; the rest, and the record being
    // edited, whose stored row may not be what it shows, are read.
    const uint8_t* initials = m_dataSet->searchInitials(field);
    const uint8_t initial = db::searchInitial(text.at(0));
    const int edited = m_dataSet->editing() ? m_dataSet->recNo() : -1;
    std::atomic<int> found{to}; // the first row found so far
    std::vector<std::vector<int>> unsure(static_cast<size_t>(threads));
    onThreads(threads, from, to, [&](int part, int first, int last) {
        const bool filtered = initials && initial != db::anyInitial;
        std::vector<int> rows; // the view rows to read, when the first letters tell them
        if (filtered) {
            for (int v = first; v < last; ++v) {
                const int row = dataSetRow(v);
                const uint8_t b = initials[row];
                if (b == initial || b == db::anyInitial || row == edited)
                    rows.push_back(v);
            }
            first = 0;
            last = static_cast<int>(rows.size());
        }
        const auto viewRow = [&](int i) { return filtered ? rows[static_cast<size_t>(i)] : i; };
        forStoredTexts(
            *m_dataSet, field, first, last, [&](int i) { return dataSetRow(viewRow(i)); },
            [&](int i, const std::string_view* bytes) {
                const int v = viewRow(i);
                if (v >= found.load(std::memory_order_relaxed))
                    return;
                const int answer = bytes ? db::startsWithIgnoringMarksUtf8(*bytes, text) : -1;
                if (answer < 0) {
                    unsure[static_cast<size_t>(part)].push_back(v);
                } else if (answer > 0) {
                    int seen = found.load(std::memory_order_relaxed);
                    while (v < seen && !found.compare_exchange_weak(seen, v, std::memory_order_relaxed)) {
                    }
                }
            },
            [&](int next) { return viewRow(next) < found.load(std::memory_order_relaxed); });
    });
    int first = found.load();
    for (const std::vector<int>& rows : unsure)
        for (const int v : rows)
            if (v < first && db::startsWithIgnoringMarks(searchText(dataSetRow(v), m_searchColumn), text))
                first = v;
    return first < to ? first : -1;
}

int DataSetModel::findPrefix(int column, const QString& text, int fromViewRow) const
{
    if (fieldIndex(column) < 0 || text.isEmpty())
        return -1;
    if (!searchIndexFits(column)) {
        clearSearchIndex();
        m_searchColumn = column;
    }
    const int from = std::max(fromViewRow, 0);
    if (m_search.rows() < m_rows) {
        // A key that comes before the index is whole: the first rows, read one by one, often answer
        // it, and the rest of the index is read while the program is idle. Otherwise the key waits
        // for the index.
        const int end = std::min(m_rows, from + directSearchRows);
        for (int v = from; v < end; ++v) {
            if (db::startsWithIgnoringMarks(searchText(dataSetRow(v), column), text)) {
                m_searchTimer->start();
                return v;
            }
        }
        const int scanned = scanForPrefix(text, end, m_rows);
        if (scanned != notScanned) {
            m_searchTimer->start();
            return scanned;
        }
        indexSearchRows(-1);
    }
    const PrefixIndex::Match match = m_search.match(text);
    if (match.none())
        return -1;
    for (int v = from; v < m_rows; ++v) {
        const int row = dataSetRow(v);
        switch (match.at(row)) {
        case PrefixIndex::Match::No:
            break;
        case PrefixIndex::Match::Yes:
            return v;
        case PrefixIndex::Match::Maybe:
            if (db::startsWithIgnoringMarks(searchText(row, column), text))
                return v;
            break;
        }
    }
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= columnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case PreviewRole:
        return m_previewIndex >= 0 ? QVariant(previewText(index.row())) : QVariant();
    case PreviewLinesRole: {
        if (m_previewIndex < 0)
            return 0;
        return m_previewMultiLine ? static_cast<int>(previewText(index.row()).count(QLatin1Char('\n'))) + 1
                                  : 1;
    }
    case MultiLineRole:
        return m_columns[index.column()].multiLine;
    case Qt::TextAlignmentRole: {
        const int field = fieldIndex(index.column());
        if (field >= 0 && m_dataSet->field(field).isNumeric())
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignTop);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    }
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole) {
        const GridColumn& c = m_columns[section];
        if (!c.caption.isEmpty())
            return c.caption;
        const int field = fieldIndex(section);
        return field >= 0 ? m_dataSet->field(field).displayLabel() : c.fieldName;
    }
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace ui
