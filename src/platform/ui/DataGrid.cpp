#include "DataGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace ui {

namespace {

const QString noData = QStringLiteral("Ni podatkov");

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
    using QStyledItemDelegate::QStyledItemDelegate;

    static int previewHeight(const QModelIndex& index, const QFontMetrics& fm)
    {
        return index.data(DataSetModel::PreviewLinesRole).toInt() * fm.lineSpacing();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int preview = previewHeight(index, option.fontMetrics);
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

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(DataSetModel::MultiLineRole).toBool()) {
            const int width = std::max(option.rect.width() - 6, 10);
            const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                               index.data().toString());
            size.setHeight(std::max(size.height(), text.height() + 4));
        }
        size.setHeight(size.height() + previewHeight(index, option.fontMetrics));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(DataSetModel::MultiLineRole).toBool())
            option->features |= QStyleOptionViewItem::WrapText;
    }
};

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
    setSortingEnabled(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = m_model->dataSetRow(index.row());
        if (row >= 0)
            emit cellDoubleClicked(row);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::updateRowHeights);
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
    bool varying = !m_model->previewField().isEmpty();
    for (const GridColumn& c : m_model->columns())
        varying = varying || (c.multiLine && c.visible);
    verticalHeader()->setSectionResizeMode(varying ? QHeaderView::ResizeToContents : QHeaderView::Fixed);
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
    // A longer text matches no row before the one the shorter text found.
    const bool longer = !m_search.isEmpty() && text.startsWith(m_search) && currentIndex().isValid();
    const int row = m_model->findPrefix(column, text, longer ? currentIndex().row() : 0);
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
    const int first = std::max(rowAt(0), 0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        const int lines = m_model->index(row, 0).data(DataSetModel::PreviewLinesRole).toInt();
        const int height = lines * fm.lineSpacing();
        const QRect area(left, rowViewportPosition(row) + rowHeight(row) - height - 1, right - left, height);
        const bool selected = selectionModel()->isRowSelected(row, {});
        painter.fillRect(area, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
        QColor ink = selected ? palette().color(QPalette::HighlightedText) : QColor(0x1f, 0x4e, 0x9a);
        painter.setPen(ink);
        painter.drawText(area.adjusted(16, 0, -4, 0), Qt::AlignLeft | Qt::AlignTop,
                         m_model->previewText(row));
    }
}

void DataGrid::fitColumns()
{
    const auto& cols = m_model->columns();
    int total = 0;
    int lastVisible = -1;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].visible) {
            total += cols[i].width > 0 ? cols[i].width : defaultColumnWidth;
            lastVisible = static_cast<int>(i);
        }
    if (total == 0)
        return;
    const int available = std::max(viewport()->width(), 1);
    int used = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (!cols[i].visible)
            continue;
        const int want = cols[i].width > 0 ? cols[i].width : defaultColumnWidth;
        const int width = static_cast<int>(i) == lastVisible
                              ? std::max(available - used, 1)
                              : std::max(static_cast<int>(static_cast<qint64>(available) * want / total), 1);
        horizontalHeader()->resizeSection(static_cast<int>(i), width);
        used += width;
    }
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

} // namespace ui
