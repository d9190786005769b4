#include "DataGrid.h"

namespace ui {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
}
void DataGrid::setDataSource(db::DataSource* source)
{
    m_model->setDataSource(source);
}
void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    m_model->setColumns(std::move(columns));
}
int DataGrid::columnByName(const QString&) const
{
    return -1;
}
void DataGrid::setPreviewField(const QString& fieldName, bool multiLine)
{
    m_model->setPreviewField(fieldName, multiLine);
}
void DataGrid::sortBy(const QString&, Qt::SortOrder) {}
QVariantList DataGrid::selectedValues(const QString&) const
{
    return {};
}
std::vector<int> DataGrid::selectedDataSetRows() const
{
    return {};
}
void DataGrid::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
}
void DataGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
}
void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
}
void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
}
void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
}
void DataGrid::keyboardSearch(const QString&) {}

} // namespace ui
