/*
 * Sets up a list dialog whose grid shows a source's rows: the constructor makes a container with a
 * DataGrid inside it and four push buttons. setRegister stores the source and hands the columns to
 * the grid; useDataSet collects further data sets in m_used in the order given.
 */
#include "ListForm.h"

#include <QPushButton>

namespace ui {

ListForm::ListForm(QWidget* parent) : QDialog(parent)
{
    cxGrid1 = new QWidget(this);
    cxGrid1DBTableView1 = new DataGrid(cxGrid1);
    cxButton1 = new QPushButton(this);
    cxButton2 = new QPushButton(this);
    cxButton3 = new QPushButton(this);
    cxButton4 = new QPushButton(this);
}
ListForm::~ListForm()
{
    m_variable.reset();
}
db::DataSet* ListForm::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}
void ListForm::cxButton1Click() {}
void ListForm::cxButton2Click() {}
void ListForm::cxButton3Click() {}
void ListForm::cxButton4Click() {}
void ListForm::cxGrid1DBTableView1CellDblClick() {}
void ListForm::setRegister(db::DataSource* source, std::vector<GridColumn> columns)
{
    // dataSet answers from the source stored here.
    m_source = source;
    cxGrid1DBTableView1->setColumns(std::move(columns));
}
void ListForm::useDataSet(db::DataSet* dataSet)
{
    m_used.push_back(dataSet);
}
void ListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
}
void ListForm::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}
void ListForm::done(int result)
{
    QDialog::done(result);
}

} // namespace ui
