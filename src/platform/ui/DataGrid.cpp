#include "DataGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QString noData = QStringLiteral("Ni podatkov");

// Columns fitted to their texts measure the texts in the rows the grid holds, up to a number that
// keeps the measuring quick.
constexpr int measuredRows = 2000;

// The column headers' sort arrows as desktop programs show them: pointing up over a column sorted
// ascending (A to Ž, oldest first), down over one sorted descending. The header view tells the style
// "sort down" for an ascending column; the styles of Windows turn that into an upward arrow, the
// others draw it as it says, so for them the direction is turned round here.
class SortArrowStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != PE_IndicatorHeaderArrow || !header || drawsUpForAscending()) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOptionHeader turned(*header);
        if (header->sortIndicator == QStyleOptionHeader::SortDown)
            turned.sortIndicator = QStyleOptionHeader::SortUp;
        else if (header->sortIndicator == QStyleOptionHeader::SortUp)
            turned.sortIndicator = QStyleOptionHeader::SortDown;
        QProxyStyle::drawPrimitive(element, &turned, painter, widget);
    }

private:
    bool drawsUpForAscending() const
    {
        const QString name = baseStyle()->name().toLower();
        return name.startsWith(QLatin1String("windowsvista")) || name.startsWith(QLatin1String("windows11"));
    }
};

// The row indicator: a narrow header left of the rows with a marker at the focused row.
class RowIndicator : public QHeaderView
{
public:
    explicit RowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
    }
    int focusedRow = -1;

protected:
    QSize sizeHint() const override { return QSize(14, QHeaderView::sizeHint().height()); }
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (logicalIndex != focusedRow)
            return;
        const int h = std::min(8, rect.height() - 4);
        const int top = rect.top() + std::min(rect.height(), fontMetrics().height() + 4) / 2 - h / 2;
        const int left = rect.center().x() - h / 4;
        const QPoint arrow[3] = {{left, top}, {left + h / 2, top + h / 2}, {left, top + h}};
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        painter->drawPolygon(arrow, 3);
        painter->restore();
    }
};

// Cells: text at the top of the row (the preview line is under it), wrapped in multi-line columns.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int preview = m_grid->previewHeight(index.row());
        if (preview == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem whole = option;
        initStyleOption(&whole, index);
        whole.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &whole, painter, widget);
        QStyleOptionViewItem top = option;
        top.rect.setHeight(std::max(option.rect.height() - preview, option.fontMetrics.height()));
        QStyledItemDelegate::paint(painter, top, index);
    }

    // A cell of one line is as high as the grid's one-line row; a multi-line cell adds the lines its
    // text wraps to at the column's width, measured by the style that paints it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // the view adds the grid line to the height asked for
        const int oneLine = m_grid->verticalHeader()->defaultSectionSize() - (m_grid->showGrid() ? 1 : 0);
        const int preview = m_grid->previewHeight(index.row());
        if (!index.data(DataSetModel::MultiLineRole).toBool()) {
            QSize size = QStyledItemDelegate::sizeHint(option, index);
            size.setHeight(oneLine + preview);
            return size;
        }
        // The view asks with a rectangle that is not the cell's unless every column wraps: the cell
        // is painted in the column's width less its grid line.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.rect =
            QRect(0, 0, std::max(m_grid->columnWidth(index.column()) - (m_grid->showGrid() ? 1 : 0), 1),
                  std::max(m_grid->rowHeight(index.row()), 1));
        const QStyle* style = m_grid->style();
        const QSize wrapped = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), m_grid);
        cell.text = QStringLiteral("X");
        const int single = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), m_grid).height();
        return QSize(wrapped.width(), oneLine + std::max(wrapped.height() - single, 0) + preview);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(DataSetModel::MultiLineRole).toBool())
            option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    DataGrid* m_grid;
};

constexpr int previewIndent = 16; // the preview starts under the first column's text
constexpr int previewRightMargin = 4;

// A multi-line preview wraps at word boundaries; only a word longer than a whole line breaks inside.
// Lines stand one line spacing apart.
void layOutPreview(QTextLayout& layout, qreal width, qreal lineSpacing)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += lineSpacing;
    }
    layout.endLayout();
}

QString withLineSeparators(QString text)
{
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setVerticalHeader(new RowIndicator(this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setTabKeyNavigation(false);
    setWordWrap(false); // multi-line columns wrap through their delegate
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    auto* arrows = new SortArrowStyle;
    arrows->setParent(this); // released after the header, which the view made before it
    horizontalHeader()->setStyle(arrows);
    setSortingEnabled(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = m_model->dataSetRow(index.row());
        if (row >= 0)
            emit cellDoubleClicked(row);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::updateRowHeights);
    // columns fitted to their texts: new rows and changed texts may take other widths
    m_refit.setSingleShot(true);
    m_refit.setInterval(0);
    connect(&m_refit, &QTimer::timeout, this, [this] {
        if (m_fitToContent)
            fitColumns();
    });
    const auto refitSoon = [this] {
        if (m_fitToContent)
            m_refit.start();
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, refitSoon);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, refitSoon);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, refitSoon);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { refitForChange(from.row(), to.row()); });
    // wrapped texts and the preview take other heights at another width
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            refitRows();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_search.clear(); });
}

void DataGrid::setDataSource(db::DataSource* source)
{
    if (db::DataSet* old = dataSet())
        disconnect(old, nullptr, this, nullptr);
    m_model->setDataSource(source);
    if (db::DataSet* ds = dataSet())
        connect(ds, &db::DataSet::currentChanged, this, &DataGrid::followDataSet);
    followDataSet();
}

void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    for (GridColumn& c : columns)
        if (c.name.isEmpty())
            c.name = objectName() + c.fieldName;
    m_model->setColumns(std::move(columns));
    const auto& cols = m_model->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        setColumnHidden(static_cast<int>(i), !cols[i].visible);
    fitColumns();
    followDataSet();
}

int DataGrid::columnByName(const QString& name) const
{
    const auto& cols = m_model->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == name || cols[i].fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void DataGrid::setPreviewField(const QString& fieldName, bool multiLine)
{
    m_model->setPreviewField(fieldName, multiLine);
    followDataSet();
}

void DataGrid::updateRowHeights()
{
    bool wrapping = !m_model->previewField().isEmpty() && m_model->previewMultiLine();
    for (const GridColumn& c : m_model->columns())
        wrapping = wrapping || (c.multiLine && c.visible);
    const bool varying = wrapping || !m_model->previewField().isEmpty();
    m_rowsFollowWidth = wrapping;
    verticalHeader()->setSectionResizeMode(varying ? QHeaderView::ResizeToContents : QHeaderView::Fixed);
}

void DataGrid::refitRows()
{
    if (m_rowsFollowWidth)
        verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

int DataGrid::previewTextWidth() const
{
    int width = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c))
            width += columnWidth(c);
    return std::max(width - previewIndent - previewRightMargin, 1);
}

int DataGrid::previewHeight(int viewRow) const
{
    if (m_model->previewField().isEmpty() || viewRow < 0 || viewRow >= m_model->rowCount())
        return 0;
    const QFontMetrics fm = fontMetrics();
    if (!m_model->previewMultiLine())
        return fm.lineSpacing();
    QTextLayout layout(withLineSeparators(m_model->previewText(viewRow)), font());
    layOutPreview(layout, previewTextWidth(), fm.lineSpacing());
    return std::max(layout.lineCount(), 1) * fm.lineSpacing();
}

void DataGrid::sortBy(const QString& fieldName, Qt::SortOrder order)
{
    const int column = fieldName.isEmpty() ? -1 : m_model->columnOfField(fieldName);
    // A new sort indicator sorts the rows through the view, as a click on the header does;
    // sortByColumn() would then sort them a second time.
    QHeaderView* header = horizontalHeader();
    if (header->sortIndicatorSection() == column && header->sortIndicatorOrder() == order)
        m_model->sort(column, order);
    else
        header->setSortIndicator(column, order);
    followDataSet();
}

std::vector<int> DataGrid::selectedDataSetRows() const
{
    std::vector<int> viewRows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        viewRows.push_back(i.row());
    std::sort(viewRows.begin(), viewRows.end());
    std::vector<int> rows;
    rows.reserve(viewRows.size());
    for (int v : viewRows)
        rows.push_back(m_model->dataSetRow(v));
    return rows;
}

QVariantList DataGrid::selectedValues(const QString& fieldName) const
{
    QVariantList values;
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return values;
    const int field = ds->fieldByName(fieldName).index();
    for (int row : selectedDataSetRows())
        values << ds->valueAt(row, field);
    return values;
}

void DataGrid::waitForRows()
{
    if (db::DataSet* ds = dataSet(); ds && ds->active() && ds->reading())
        ds->fetchAll();
}

void DataGrid::selectAll()
{
    waitForRows();
    QTableView::selectAll();
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveEnd)
        waitForRows(); // the last row is the last of them all
    return QTableView::moveCursor(action, modifiers);
}

// --- the focused row and the dataset's cursor ------------------------------------------------------

void DataGrid::followDataSet()
{
    if (m_moving)
        return;
    db::DataSet* ds = dataSet();
    const int row = ds && ds->active() ? m_model->viewRow(ds->recNo()) : -1;
    m_moving = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        int column = currentIndex().column();
        if (column < 0 || isColumnHidden(column)) {
            column = 0;
            while (column < m_model->columnCount() && isColumnHidden(column))
                ++column;
        }
        const QModelIndex index = m_model->index(row, column);
        if (index != currentIndex() || !selectionModel()->isRowSelected(row, {}))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_moving = false;
    auto* indicator = static_cast<RowIndicator*>(verticalHeader());
    indicator->focusedRow = row;
    indicator->viewport()->update();
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    auto* indicator = static_cast<RowIndicator*>(verticalHeader());
    indicator->focusedRow = current.row();
    indicator->viewport()->update();
    if (current.row() != previous.row() && !m_searching)
        m_search.clear(); // a move starts a new search
    if (current.column() != previous.column() && hasFocus())
        m_model->prepareSearch(current.column());
    if (m_moving || m_model->changing() || !current.isValid())
        return;
    db::DataSet* ds = dataSet();
    const int row = m_model->dataSetRow(current.row());
    if (!ds || !ds->active() || row < 0 || row == ds->recNo())
        return;
    m_moving = true;
    try {
        ds->setRecNo(row);
    } catch (...) {
        m_moving = false;
        followDataSet();
        throw;
    }
    m_moving = false;
}

// --- incremental search ----------------------------------------------------------------------------

bool DataGrid::search(const QString& text)
{
    int column = currentIndex().column();
    if (column < 0) {
        column = 0;
        while (column < m_model->columnCount() && isColumnHidden(column))
            ++column;
    }
    // Every key searches from the top: rows may have come, changed or moved since the last one.
    const int row = m_model->findPrefix(column, text);
    if (row < 0)
        return false;
    const QModelIndex index = m_model->index(row, column);
    if (index != currentIndex()) {
        m_searching = true;
        try {
            setCurrentIndex(index); // moves the dataset's cursor
        } catch (...) {
            m_searching = false;
            throw;
        }
        m_searching = false;
        scrollTo(index);
    }
    m_search = text;
    return true;
}

void DataGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // typing may follow: the focused column's texts are read while the program waits for it
    if (currentIndex().isValid())
        m_model->prepareSearch(currentIndex().column());
}

void DataGrid::keyboardSearch(const QString& search)
{
    (void)search; // typed text goes through keyPressEvent
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & commandKeys)) {
        if (!m_search.isEmpty()) {
            const QString shorter = m_search.chopped(1);
            m_search.clear();
            if (!shorter.isEmpty())
                search(shorter);
            m_lastKey.start();
        }
        event->accept();
        return;
    }
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & commandKeys)) {
        if (!m_lastKey.isValid() || m_lastKey.elapsed() > searchPauseMs)
            m_search.clear();
        m_lastKey.start();
        search(m_search + text); // a character that matches no row is not taken
        event->accept();
        return;
    }
    m_search.clear();
    QTableView::keyPressEvent(event);
}

// --- painting and layout ---------------------------------------------------------------------------

void DataGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    if (m_model->rowCount() == 0) {
        QRect area = viewport()->rect().adjusted(0, 8, 0, 0);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, noData);
        return;
    }
    if (m_model->previewField().isEmpty())
        return;
    // The preview line spans the visible columns under each row's cells.
    int left = 0;
    int right = -1;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        if (right < 0)
            left = columnViewportPosition(c);
        right = columnViewportPosition(c) + columnWidth(c);
    }
    const QFontMetrics fm = fontMetrics();
    const int textWidth = previewTextWidth();
    const int first = std::max(rowAt(0), 0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        const int height = previewHeight(row);
        const QRect area(left, rowViewportPosition(row) + rowHeight(row) - height - 1, right - left, height);
        const bool selected = selectionModel()->isRowSelected(row, {});
        painter.fillRect(area, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
        QColor ink = selected ? palette().color(QPalette::HighlightedText) : QColor(0x1f, 0x4e, 0x9a);
        painter.setPen(ink);
        const QString text = m_model->previewText(row);
        if (m_model->previewMultiLine()) {
            QTextLayout layout(withLineSeparators(text), font());
            layOutPreview(layout, textWidth, fm.lineSpacing());
            layout.draw(&painter, QPointF(area.left() + previewIndent, area.top()));
        } else {
            // one line: a longer text ends in an ellipsis, never in half a word
            QString line = text;
            line.replace(QLatin1String("\r\n"), QLatin1String(" "));
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            painter.drawText(area.adjusted(previewIndent, 0, -previewRightMargin, 0),
                             Qt::AlignLeft | Qt::AlignTop, fm.elidedText(line, Qt::ElideRight, textWidth));
        }
    }
}

int DataGrid::minimumColumnWidth(int column) const
{
    if (m_model->column(column).format != GridColumn::CompactDateTime)
        return 0;
    // Every date and time has the same digits' places: the widest digit in each of them, at both
    // halves of the day where the locale writes AM and PM.
    const QLocale locale;
    const QString pattern = compactDateTimeFormat(locale);
    const QFontMetricsF fm(font());
    qreal widest = 0;
    for (const QTime time : {QTime(10, 58), QTime(22, 58)}) {
        const QString text = locale.toString(QDateTime(QDate(2000, 12, 28), time), pattern);
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            QString sample = text;
            for (QChar& ch : sample)
                if (ch.isDigit())
                    ch = QChar(digit);
            widest = std::max(widest, fm.horizontalAdvance(sample));
        }
    }
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return static_cast<int>(std::ceil(widest)) + 2 * textMargin + (showGrid() ? 1 : 0);
}

void DataGrid::setFitToContent(bool on)
{
    if (m_fitToContent == on)
        return;
    m_fitToContent = on;
    m_contentWidths.clear();
    fitColumns();
}

void DataGrid::refitForChange(int firstRow, int lastRow)
{
    if (!m_fitToContent || m_refit.isActive())
        return;
    const int columns = std::min(m_model->columnCount(), static_cast<int>(m_contentWidths.size()));
    for (int r = std::max(firstRow, 0); r <= std::min(lastRow, measuredRows - 1); ++r) {
        for (int c = 0; c < columns; ++c) {
            if (m_contentWidths[static_cast<size_t>(c)] > 0 &&
                cellWidth(r, c) > m_contentWidths[static_cast<size_t>(c)]) {
                m_refit.start();
                return;
            }
        }
    }
}

int DataGrid::cellPadding() const
{
    return 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
}

int DataGrid::cellWidth(int row, int column) const
{
    return fontMetrics().horizontalAdvance(m_model->displayText(row, column)) + cellPadding();
}

int DataGrid::contentWidth(int column) const
{
    const QString caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // the header's caption, with room for the sort arrow
    int widest = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(caption) + cellPadding() +
                 style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this) +
                 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const int rows = std::min(m_model->rowCount(), measuredRows);
    for (int r = 0; r < rows; ++r)
        widest = std::max(widest, cellWidth(r, column));
    return std::max(widest, minimumColumnWidth(column));
}

void DataGrid::fitColumnsToContent()
{
    std::vector<int> columns;
    std::vector<int> want;
    qint64 total = 0;
    m_contentWidths.assign(static_cast<size_t>(std::max(m_model->columnCount(), 0)), 0);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!m_model->column(c).visible)
            continue;
        columns.push_back(c);
        want.push_back(std::max(contentWidth(c), 1));
        m_contentWidths[static_cast<size_t>(c)] = want.back();
        total += want.back();
    }
    if (columns.empty())
        return;
    const int available = std::max(viewport()->width(), 1);
    std::vector<int> widths = want;
    if (total <= available) {
        // room to spare: every column grows in the proportion of its text
        const qint64 spare = available - total;
        qint64 given = 0;
        for (size_t i = 0; i + 1 < widths.size(); ++i) {
            const int more = static_cast<int>(spare * want[i] / total);
            widths[i] += more;
            given += more;
        }
        widths.back() += static_cast<int>(spare - given);
    } else {
        // too little room: a width that the widest columns are cut to, the others keeping theirs
        std::vector<int> sorted = want;
        std::sort(sorted.begin(), sorted.end());
        qint64 rest = available;
        size_t left = sorted.size();
        int level = sorted.back();
        for (const int w : sorted) {
            if (static_cast<qint64>(w) * static_cast<qint64>(left) > rest) {
                level = static_cast<int>(rest / static_cast<qint64>(left));
                break;
            }
            rest -= w;
            --left;
        }
        qint64 used = 0;
        int lastCut = -1;
        for (size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] > level) {
                widths[i] = std::max(level, 1);
                lastCut = static_cast<int>(i);
            }
            used += widths[i];
        }
        if (lastCut >= 0 && used < available) // what the division leaves
            widths[static_cast<size_t>(lastCut)] += static_cast<int>(available - used);
    }
    m_fitting = true;
    for (size_t i = 0; i < columns.size(); ++i)
        horizontalHeader()->resizeSection(columns[i], widths[i]);
    m_fitting = false;
    refitRows();
}

void DataGrid::fitColumns()
{
    if (m_fitToContent) {
        fitColumnsToContent();
        return;
    }
    // The visible columns share the grid's width in the proportion of their widths; a column whose
    // share is narrower than its text needs keeps what it needs, and the others share the rest.
    struct Share
    {
        int column;
        int want;
        int least;
        bool held = false;
    };
    std::vector<Share> shares;
    const auto& cols = m_model->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].visible)
            shares.push_back({static_cast<int>(i), cols[i].width > 0 ? cols[i].width : defaultColumnWidth,
                              minimumColumnWidth(static_cast<int>(i))});
    if (shares.empty())
        return;
    const int available = std::max(viewport()->width(), 1);
    int rest = available;
    qint64 total = 0;
    for (bool again = true; again;) {
        again = false;
        rest = available;
        total = 0;
        for (const Share& s : shares) {
            if (s.held)
                rest -= s.least;
            else
                total += s.want;
        }
        for (Share& s : shares)
            if (!s.held && total > 0 && static_cast<qint64>(std::max(rest, 0)) * s.want / total < s.least) {
                s.held = true;
                again = true;
            }
    }
    int last = -1; // the last shared column takes what rounding leaves
    for (size_t i = 0; i < shares.size(); ++i)
        if (!shares[i].held)
            last = static_cast<int>(i);
    m_fitting = true;
    int used = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        const Share& s = shares[i];
        int width = s.least;
        if (static_cast<int>(i) == last)
            width = std::max(rest - used, 1);
        else if (!s.held)
            width = std::max(static_cast<int>(static_cast<qint64>(std::max(rest, 0)) * s.want / total), 1);
        if (!s.held)
            used += width;
        horizontalHeader()->resizeSection(s.column, width);
    }
    m_fitting = false;
    refitRows();
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

} // namespace ui
