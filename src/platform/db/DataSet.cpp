/*
 * Implements an in-memory cursor whose rows come from subclass hooks: open() and refresh() call
 * doOpen(), which defines the fields and adds a first batch of packed rows to m_rows. When rows
 * remain, a single-shot timer runs readSlice(), which takes over what the source has ready and
 * announces it with rowsFetched() at most every announceMs. Operations that need rows not yet read
 * wait for them through fetchUntil(), in slices of sliceNs, under the wait indicator. Editing
 * copies the current record into m_buffer; post() writes it through the doInsert/doUpdate hooks
 * and packs it back into m_rows. Each text column's search-initial bytes in m_initials follow
 * every change to m_rows.
 */
#include "DataSet.h"

#include "BlobId.h"
#include "Collation.h"
#include "DatabaseError.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>

namespace db {

namespace {
// An empty type used only as a QVariant marker: isPending() compares a variant's user type with
// this type's id.
struct Pending
{
};
} // namespace
} // namespace db

// Registers Pending with Qt's meta-type system, which QVariant::fromValue and qMetaTypeId need.
Q_DECLARE_METATYPE(db::Pending)

namespace db {

DataSet::DataSet(QObject* parent) : QObject(parent) {}

namespace {
// One indicator shared by every dataset, held in a function-local static; while it is empty,
// Waiting calls nothing.
std::function<void(bool)>& waitIndicator()
{
    static std::function<void(bool)> indicator;
    return indicator;
}

// Shows the wait indicator while a command waits for rows.
struct Waiting
{
    // Calls the indicator with true here and with false in the destructor, so an exception thrown
    // during the wait still turns the indicator off.
    Waiting()
    {
        if (waitIndicator())
            waitIndicator()(true);
    }
    ~Waiting()
    {
        if (waitIndicator())
            waitIndicator()(false);
    }
    // Not copyable, so the false call happens once per wait.
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// The longest wait for rows in one go, while a command waits for them.
constexpr qint64 sliceNs = 5'000'000;
// How often the rows read meanwhile are taken over.
constexpr int takeEveryMs = 10;
// How often the rows read are announced: each announcement costs the grid a layout and a repaint.
constexpr qint64 announceMs = 100;
} // namespace

void DataSet::setWaitIndicator(std::function<void(bool)> indicator)
{
    waitIndicator() = std::move(indicator);
}

QVariant DataSet::pendingValue()
{
    return QVariant::fromValue(Pending{});
}

bool DataSet::isPending(const QVariant& value)
{
    return value.userType() == qMetaTypeId<Pending>();
}

// Resolves a pending value on its first read by asking doResolvePending(), then stores the answer
// in the buffer so that later reads return it directly. The const_casts exist because this const
// accessor caches the value. While a write runs away, a static null is returned and the marker
// stays, for the write to take.
const QVariant& DataSet::bufferValue(int column) const
{
    const QVariant& v = m_buffer[column];
    if (isPending(v)) {
        static const QVariant null;
        if (m_writeAway)
            return null;
        const_cast<DataSet*>(this)->m_buffer[column] = const_cast<DataSet*>(this)->doResolvePending(column);
    }
    return m_buffer[column];
}

DataSet::~DataSet() = default;

namespace {
// The message is prefixed with the dataset's objectName(), so a dataset named orders reports
// "orders: Cannot perform this operation on a closed dataset".
[[noreturn]] void fail(const DataSet* ds, const char* what)
{
    throw DatabaseError(QStringLiteral("%1: %2").arg(ds->objectName(), QLatin1String(what)).toStdString());
}
} // namespace

void DataSet::checkActive() const
{
    if (!active())
        fail(this, "Cannot perform this operation on a closed dataset");
}

void DataSet::checkBrowse(const char* operation) const
{
    (void)operation;
    checkActive();
}

// stateChanged() is emitted only on an actual change.
void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

// The cursor and reading flags are reset before doOpen(), because doOpen() adds rows and may call
// setReading(). Afterwards the cursor is on row 0, or on -1 with eof when no rows came.
// m_unannounced starts at 0 because dataReset() covers the first batch. The timer starts only when
// rows remain.
void DataSet::open()
{
    if (active())
        return;
    clearRows();
    m_current = -1;
    m_reading = false;
    m_rowsAsRead = true;
    doOpen();
    m_state = State::Browse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_unannounced = 0;
    m_sinceAnnounced.start();
    if (m_reading)
        scheduleSlice();
    emit stateChanged(m_state);
    emit dataReset();
    announceCurrent(m_current);
}

// Reading stops first, so the source adds no rows while they are cleared. shrink_to_fit releases
// the capacity kept by the vectors, and doClose() runs after the rows are gone.
void DataSet::close()
{
    if (!active())
        return;
    stopReading();
    m_buffer.clear();
    clearRows();
    m_rows.shrink_to_fit();
    for (std::vector<uint8_t>& initials : m_initials)
        initials.shrink_to_fit();
    m_unannounced = 0;
    m_current = -1;
    m_bof = m_eof = true;
    doClose();
    setState(State::Inactive);
    emit dataReset();
    announceCurrent(-1);
}

void DataSet::clearFields()
{
    m_fields.clear();
    m_layout = RowLayout();
    m_nullRow = PackedRow();
    m_packer.reset();
}

// When every name, type, size, scale and column kind matches, the existing Field objects are kept.
// Otherwise all fields are rebuilt. In the layout, SmallInt and Integer map to Int, LargeInt maps
// to LongLong, Boolean maps to Bool, and any other type maps to QString.
void DataSet::defineFields(const std::vector<FieldDef>& defs, const std::vector<ColumnKind>& kinds)
{
    bool same = defs.size() == m_fields.size();
    for (size_t i = 0; same && i < defs.size(); ++i) {
        const Field& f = *m_fields[i];
        same = f.fieldName() == defs[i].name && f.dataType() == defs[i].type && f.size() == defs[i].size &&
               f.scale() == defs[i].scale && m_layout.kinds[i] == kinds[i];
    }
    if (same)
        return; // keep the Field objects that controls may hold
    clearFields();
    for (size_t i = 0; i < defs.size(); ++i) {
        const FieldDef& d = defs[i];
        m_fields.push_back(
            std::make_unique<Field>(this, static_cast<int>(i), d.name, d.type, d.size, d.scale));
        m_layout.kinds.push_back(kinds[i]);
        m_layout.scales.push_back(d.scale);
        QMetaType::Type t = QMetaType::QString;
        switch (d.type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            t = QMetaType::Int;
            break;
        case FieldType::LargeInt:
            t = QMetaType::LongLong;
            break;
        case FieldType::Boolean:
            t = QMetaType::Bool;
            break;
        default:
            break;
        }
        m_layout.types.push_back(t);
    }
}

// The match is case-insensitive and the first field found wins; the search is linear over the
// fields.
Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name).toStdString());
}

// --- reading in slices ----------------------------------------------------------------------

int DataSet::fetchSome(qint64 budgetNs)
{
    // The count before the fetch lets the rows added by doFetch() be added to m_unannounced
    // whether doFetch() returns or throws. A slice-row limit of 0 is passed as -1, meaning no
    // limit. No signal is emitted here: callers announce the rows.
    const int before = recordCount();
    try {
        m_reading = doFetch(budgetNs, m_sliceRows > 0 ? m_sliceRows : -1);
    } catch (...) {
        // rows that cannot be read are not waited for: the dataset keeps what it has
        m_unannounced += recordCount() - before;
        stopReading();
        throw;
    }
    if (!m_reading)
        stopReading();
    m_unannounced += recordCount() - before;
    return recordCount() - before;
}

// The timer always stops, but doStopReading() runs only while reading, and m_reading is cleared
// first, so it runs once per read.
void DataSet::stopReading()
{
    if (m_readTimer)
        m_readTimer->stop();
    if (m_reading) {
        m_reading = false;
        doStopReading();
    }
}

// The timer is created on first use and parented to the dataset, which deletes it. It is
// single-shot and rearmed by readSlice() for as long as rows remain.
void DataSet::scheduleSlice()
{
    if (!m_readTimer) {
        m_readTimer = new QTimer(this);
        m_readTimer->setSingleShot(true);
        connect(m_readTimer, &QTimer::timeout, this, &DataSet::readSlice);
    }
    // The rows are read elsewhere and taken over a batch at a time; a dataset that takes only a
    // few rows a slice takes them at every turn.
    m_readTimer->setInterval(m_sliceRows > 0 ? 0 : takeEveryMs);
    m_readTimer->start();
}

// The announce interval restarts even when there is nothing to announce. Example: with 1000 rows
// of which 250 are unannounced, rowsFetched(750, 999) is emitted.
void DataSet::announceRows()
{
    m_sinceAnnounced.start();
    if (m_unannounced == 0)
        return;
    const int first = recordCount() - m_unannounced;
    m_unannounced = 0;
    emit rowsFetched(first, recordCount() - 1);
}

// Uses a budget of 0, taking only what is ready. If the fetch throws, the rows already taken are
// announced before the error propagates. eof is cleared when new rows follow a current row that
// had been the last. Rows are announced once reading ends or announceMs has passed.
void DataSet::readSlice()
{
    if (!m_reading || !active())
        return;
    int added = 0;
    try {
        added = fetchSome(0); // what is ready, without waiting
    } catch (...) {
        announceRows();
        throw;
    }
    if (m_reading)
        scheduleSlice();
    if (added > 0 && m_eof && m_current >= 0 && m_current < recordCount() - 1)
        m_eof = false; // the last row is no longer the last
    if (!m_reading || m_sinceAnnounced.elapsed() >= announceMs)
        announceRows();
}

// Example: asked for 501 rows with 300 read, it fetches in waits of up to 5 ms until 501 rows are
// read or reading ends. Every path announces, so the caller's own signals come after
// rowsFetched().
void DataSet::fetchUntil(int rows)
{
    if (!m_reading || recordCount() >= rows) {
        announceRows();
        return;
    }
    Waiting waiting;
    try {
        while (m_reading && recordCount() < rows)
            fetchSome(sliceNs);
    } catch (...) {
        announceRows();
        throw;
    }
    announceRows();
}

void DataSet::fetchAll()
{
    fetchUntil(std::numeric_limits<int>::max());
}

// --- navigation -----------------------------------------------------------------------------

void DataSet::moveTo(int row)
{
    // A pending edit is posted first. Passing row + 1 to fetchUntil avoids an overflow at INT_MAX.
    // With 10 rows, row 12 gives eof and row 9, and row -1 gives bof and row 0. With no rows the
    // cursor is -1 and both flags are set. currentChanged() is emitted only when the row changed.
    checkActive();
    if (editing())
        post();
    fetchUntil(row < std::numeric_limits<int>::max() ? row + 1 : row); // announces the rows read
    const int count = recordCount();
    m_bof = row < 0;
    m_eof = row >= count;
    row = std::clamp(row, count ? 0 : -1, count - 1);
    if (count == 0)
        m_bof = m_eof = true;
    if (row != m_current) {
        m_current = row;
        announceCurrent(row);
    }
}

void DataSet::setRecNo(int row)
{
    moveTo(row);
}
void DataSet::first()
{
    // moveTo(0) leaves bof false, since 0 is not below 0, so bof is set here.
    moveTo(0);
    m_bof = true;
}
void DataSet::last()
{
    // All rows are read first, so the row reached is the true last one. eof is then set, because
    // moveTo(count - 1) leaves it false.
    checkActive();
    fetchAll();
    moveTo(recordCount() - 1);
    m_eof = true;
}
void DataSet::next()
{
    moveTo(m_current + 1);
}
void DataSet::prior()
{
    moveTo(m_current - 1);
}

bool DataSet::locate(const QString& fieldName, const QVariant& value)
{
    // The value is converted by the field so that it compares with stored values of the same type.
    // Every row is read before the linear search. The first match wins, and when nothing matches
    // the cursor stays where it was.
    checkActive();
    if (editing())
        post();
    const int col = fieldByName(fieldName).index();
    const QVariant want = m_fields[col]->convert(value);
    fetchAll();
    for (int r = 0; r < recordCount(); ++r) {
        if (storedValue(r, col) == want) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

// --- values ----------------------------------------------------------------------------------

QVariant DataSet::storedValue(int row, int column) const
{
    // A blob column stores a reference; each call fetches the blob's value through fetchBlob(),
    // except for a null reference, which returns null without fetching.
    QVariant v = m_rows[row].value(m_layout, column);
    if (m_layout.kinds[column] == ColumnKind::BlobRef && !v.isNull())
        return fetchBlob(m_rows[row], column);
    return v;
}

QVariant DataSet::valueAt(int row, int column) const
{
    // Out-of-range coordinates give an invalid QVariant. The record being edited is read from its
    // buffer through currentValue().
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return QVariant();
    if (editing() && row == m_current)
        return const_cast<DataSet*>(this)->currentValue(column);
    return storedValue(row, column);
}

bool DataSet::isNullAt(int row, int column) const
{
    if (row < 0 || row >= recordCount())
        return true;
    if (editing() && row == m_current)
        return bufferValue(column).isNull();
    return m_rows[row].isNull(column);
}

void DataSet::addRow(PackedRow row)
{
    m_rows.push_back(std::move(row));
    noteInitials(recordCount() - 1, true);
}

void DataSet::clearRows()
{
    m_rows.clear();
    for (std::vector<uint8_t>& initials : m_initials)
        initials.clear();
}

// A column's bytes follow the rows only while they are in step with them; one out of step (a row
// stored before the layout was known) is emptied and stays unused until the rows are read again.
void DataSet::noteInitials(int row, bool added)
{
    // m_initials is reset whenever the column count changes. An added row keeps a column in step
    // only when that column has exactly one byte fewer than the rows, since the row is already
    // inserted; a replaced row needs equal sizes. Example: 5 rows and 4 bytes means the byte is
    // inserted at row. Any other case empties the column's bytes. A null value gets noInitial.
    if (m_initials.size() != m_layout.kinds.size())
        m_initials.assign(m_layout.kinds.size(), {});
    const PackedRow& stored = m_rows[static_cast<size_t>(row)];
    for (int c = 0; c < m_layout.columns(); ++c) {
        if (m_layout.kinds[c] != ColumnKind::Text)
            continue;
        std::vector<uint8_t>& initials = m_initials[static_cast<size_t>(c)];
        const uint8_t initial = stored.isNull(c) ? noInitial : searchInitial(stored.bytes(c));
        if (added && initials.size() + 1 == m_rows.size())
            initials.insert(initials.begin() + row, initial);
        else if (!added && initials.size() == m_rows.size())
            initials[static_cast<size_t>(row)] = initial;
        else
            initials.clear();
    }
}

const uint8_t* DataSet::searchInitials(int column) const
{
    // Returns nullptr as well for a text column whose bytes are out of step with the rows.
    if (column < 0 || column >= fieldCount() || m_layout.kinds[column] != ColumnKind::Text ||
        static_cast<size_t>(column) >= m_initials.size() || m_initials[column].size() != m_rows.size())
        return nullptr;
    return m_initials[column].data();
}

bool DataSet::textBytesAt(int row, int column, std::string_view* bytes) const
{
    // Returns false for the record being edited, whose stored bytes may differ from its buffer.
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount() ||
        m_layout.kinds[column] != ColumnKind::Text || (editing() && row == m_current))
        return false;
    *bytes = m_rows[row].isNull(column) ? std::string_view() : m_rows[row].bytes(column);
    return true;
}

QVariant DataSet::currentValue(int column) const
{
    checkActive();
    if (editing()) {
        const QVariant& v = bufferValue(column);
        // A BlobId left in the buffer means the blob was not changed, so its value is read from
        // the stored row.
        if (v.canConvert<BlobId>() && v.userType() == qMetaTypeId<BlobId>()) {
            // an unchanged blob of the record being edited: read it from the stored row
            return storedValue(m_current, column);
        }
        return v;
    }
    // In browse state with no rows, the result is an invalid QVariant.
    if (m_current < 0)
        return QVariant();
    return storedValue(m_current, column);
}

void DataSet::setCurrentValue(int column, QVariant value)
{
    if (!editing())
        fail(this, "Dataset not in edit or insert mode");
    if (m_fields[column]->readOnly())
        fail(this, "Cannot modify a read-only field");
    m_buffer[column] = std::move(value);
    // Skips both signals when nothing is connected to them, which keeps field-by-field filling in
    // code cheap.
    if (valueChangesHeard()) {
        emit fieldChanged(m_fields[column].get());
        emit rowChanged(m_current);
    }
}

bool DataSet::valueChangesHeard()
{
    // The isSignalConnected() answer is cached and computed again only when the connection counter
    // has moved. The counter starts at 1 and m_heardAt at 0, so the first call always computes.
    // The counter is atomic because connections may be made on other threads.
    const uint32_t changes = m_connectionChanges.load(std::memory_order_acquire);
    if (changes != m_heardAt) {
        static const QMetaMethod field = QMetaMethod::fromSignal(&DataSet::fieldChanged);
        static const QMetaMethod row = QMetaMethod::fromSignal(&DataSet::rowChanged);
        m_heard = isSignalConnected(field) || isSignalConnected(row);
        m_heardAt = changes;
    }
    return m_heard;
}

void DataSet::connectNotify(const QMetaMethod& signal)
{
    (void)signal;
    m_connectionChanges.fetch_add(1, std::memory_order_release);
}

void DataSet::disconnectNotify(const QMetaMethod& signal)
{
    (void)signal;
    m_connectionChanges.fetch_add(1, std::memory_order_release);
}

// --- editing ---------------------------------------------------------------------------------

void DataSet::append()
{
    beginInsert(-1);
}

void DataSet::insert()
{
    // The new record goes before the current row, or at row 0 when there are no rows.
    beginInsert(std::max(m_current, 0));
}

void DataSet::beginInsert(int row)
{
    // Rows read but not yet announced are announced first, so that rowsFetched() ranges still end
    // the row list. The buffer is moved out and refilled to reuse its capacity. The placeholder is
    // a clone of a cached row of nulls, rebuilt when the column count changes, and it stays null
    // until post() packs the buffer.
    checkActive();
    if (editing())
        post();
    if (m_unannounced > 0) // the new row comes after the rows read
        announceRows();
    // the buffer is empty here; its room is kept from row to row
    std::vector<QVariant> buffer = std::move(m_buffer);
    buffer.assign(static_cast<size_t>(fieldCount()), QVariant());
    doInitRecord(buffer);
    if (row < 0)
        row = recordCount();
    if (m_nullRow.empty() || m_nullRow.columns() != fieldCount())
        m_nullRow = PackedRow::pack(m_layout, std::vector<QVariant>(fieldCount()));
    m_rows.insert(m_rows.begin() + row, m_nullRow.clone());
    noteInitials(row, true);
    m_rowsAsRead = false;
    m_buffer = std::move(buffer);
    m_current = row;
    m_bof = m_eof = false;
    setState(State::Insert);
    emit rowInserted(row);
    announceCurrent(row);
}

void DataSet::edit()
{
    // Blob columns keep their BlobId references in the buffer; currentValue() reads them through
    // the stored row.
    checkActive();
    if (editing())
        return;
    if (m_current < 0)
        fail(this, "Cannot perform this operation on an empty dataset");
    m_buffer.assign(fieldCount(), QVariant());
    for (int c = 0; c < fieldCount(); ++c)
        m_buffer[c] = m_rows[m_current].value(m_layout, c); // blobs stay as references
    m_rowsAsRead = false;
    setState(State::Edit);
}

void DataSet::packBuffer(PackedRow readBack)
{
    // A row read back from the source wins. Otherwise the buffer is packed by a RowBuilder kept
    // across posts and rebuilt when the column count changes.
    if (!readBack.empty()) {
        m_rows[m_current] = std::move(readBack);
    } else {
        if (!m_packer || m_packer->columns() != fieldCount())
            m_packer = std::make_unique<RowBuilder>(fieldCount());
        m_rows[m_current] = m_packer->pack(m_layout, m_buffer);
    }
    noteInitials(m_current, false);
}

void DataSet::announceCurrent(int row)
{
    if (m_controlsDisabled > 0)
        m_moveUnannounced = true;
    else
        emit currentChanged(row);
}

void DataSet::enableControls()
{
    // Example: disabled twice and enabled once, the counter is 1 and nothing is emitted; the
    // second enable emits currentChanged() once if the cursor moved. An enable with the counter at
    // 0 does nothing.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0 || !m_moveUnannounced)
        return;
    m_moveUnannounced = false;
    emit currentChanged(m_current);
}

void DataSet::post()
{
    checkActive();
    if (!editing())
        return;
    // When the write throws, state and buffer stay as they were, so the record remains in edit or
    // insert state and can be posted again.
    if (m_state == State::Insert)
        doInsertRecord(m_buffer);
    else
        doUpdateRecord(m_rows[m_current], m_buffer);
    packBuffer(doReadBack(m_buffer));
    m_buffer.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
}

void DataSet::replaceRow(int row, PackedRow packed)
{
    m_rows[row] = std::move(packed);
    noteInitials(row, false);
    m_rowsAsRead = false;
    emit rowChanged(row);
}

// Each in-step initials column loses the same index. The cursor stays at that index, or moves to
// the new last row. Example: removing index 4 of 5 rows leaves the cursor at 3. With no rows left,
// the cursor is -1 and eof is set.
void DataSet::removeCurrentRow()
{
    const int row = m_current;
    for (std::vector<uint8_t>& initials : m_initials) {
        if (initials.size() == m_rows.size())
            initials.erase(initials.begin() + row);
        else
            initials.clear();
    }
    m_rows.erase(m_rows.begin() + row);
    emit rowRemoved(row);
    m_current = std::min(row, recordCount() - 1);
    m_bof = m_current <= 0;
    m_eof = recordCount() == 0;
    announceCurrent(m_current);
}

void DataSet::cancel()
{
    if (!editing())
        return;
    // State returns to Browse before the inserted placeholder is removed. An edit only
    // re-announces its row, whose stored values never changed.
    const bool inserting = m_state == State::Insert;
    m_buffer.clear();
    setState(State::Browse);
    if (inserting)
        removeCurrentRow();
    else
        emit rowChanged(m_current);
}

void DataSet::remove()
{
    checkActive();
    // An inserted record never reached the source, so cancelling it is enough. An edit is
    // cancelled first so that the row as it was read is the one deleted.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        fail(this, "Cannot perform this operation on an empty dataset");
    doDeleteRecord(m_rows[m_current]);
    removeCurrentRow();
}

void DataSet::doRefresh()
{
    // Clears the rows and runs doOpen() again.
    clearRows();
    doOpen();
}

void DataSet::refresh()
{
    checkActive();
    if (editing())
        post();
    // The key is read from the stored row before the rows are replaced. When the key's row is not
    // among those read yet, reading goes on in 5 ms waits, with the indicator shown only once a
    // wait is needed. If the key is not found, the old index is clamped: old row 7 with 5 rows now
    // gives 4. m_unannounced is 0 because dataReset() covers every row.
    const int key = keyColumn();
    QVariant keyValue;
    if (key >= 0 && m_current >= 0)
        keyValue = m_rows[m_current].value(m_layout, key);
    const int oldRow = m_current;
    stopReading();
    m_rowsAsRead = true;
    doRefresh();
    int row = -1;
    if (!keyValue.isNull()) {
        // the row may be among those not read yet: read on until it comes
        std::optional<Waiting> waiting;
        try {
            int r = 0;
            while (row < 0) {
                for (; r < recordCount() && row < 0; ++r)
                    if (m_rows[r].value(m_layout, key) == keyValue)
                        row = r;
                if (row >= 0 || !m_reading)
                    break;
                if (!waiting)
                    waiting.emplace();
                fetchSome(sliceNs);
            }
        } catch (...) {
            // what was read stands; the error is the caller's
            m_current = recordCount() ? 0 : -1;
            m_bof = true;
            m_eof = recordCount() == 0;
            m_unannounced = 0;
            emit dataReset();
            announceCurrent(m_current);
            throw;
        }
    }
    if (row < 0)
        row = std::min(std::max(oldRow, 0), recordCount() - 1);
    m_current = row;
    m_bof = row <= 0;
    m_eof = recordCount() == 0;
    m_unannounced = 0;
    m_sinceAnnounced.start();
    if (m_reading)
        scheduleSlice();
    emit dataReset();
    announceCurrent(m_current);
}

} // namespace db
