#include "DataSetModel.h"

namespace ui {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}
void DataSetModel::setDataSource(db::DataSource* source)
{
    m_source = source;
}
db::DataSet* DataSetModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}
void DataSetModel::setColumns(std::vector<GridColumn> columns)
{
    m_columns = std::move(columns);
}
int DataSetModel::columnOfField(const QString&) const
{
    return -1;
}
int DataSetModel::fieldIndex(int) const
{
    return -1;
}
void DataSetModel::setPreviewField(const QString& fieldName, bool multiLine)
{
    m_previewField = fieldName;
    m_previewMultiLine = multiLine;
}
QString DataSetModel::previewText(int) const
{
    return {};
}
int DataSetModel::dataSetRow(int) const
{
    return -1;
}
int DataSetModel::viewRow(int) const
{
    return -1;
}
void DataSetModel::sort(int, Qt::SortOrder) {}
QString DataSetModel::displayText(int, int) const
{
    return {};
}
int DataSetModel::findPrefix(int, const QString&, int) const
{
    return -1;
}
int DataSetModel::rowCount(const QModelIndex&) const
{
    return 0;
}
int DataSetModel::columnCount(const QModelIndex&) const
{
    return 0;
}
QVariant DataSetModel::data(const QModelIndex&, int) const
{
    return {};
}
QVariant DataSetModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}
Qt::ItemFlags DataSetModel::flags(const QModelIndex&) const
{
    return {};
}

} // namespace ui
