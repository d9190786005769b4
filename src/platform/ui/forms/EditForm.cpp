/*
 * Sets up an editing dialog over an optional data source: the constructor makes a bevel frame and
 * two push buttons as children of the dialog, dataSet reaches the source's data set or null when
 * there is no source, and setClientSize fixes the dialog at exactly the given size.
 */
#include "EditForm.h"

#include "platform/db/DataSet.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace ui {

EditForm::EditForm(db::DataSource* source, QWidget* parent) : QDialog(parent), m_source(source)
{
    Bevel1 = new QFrame(this);
    cxButton2 = new QPushButton(this);
    cxButton1 = new QPushButton(this);
}
EditForm::~EditForm()
{
    m_variable.reset();
}
db::DataSet* EditForm::dataSet() const
{
    // Null when the form was made without a source.
    return m_source ? m_source->dataSet() : nullptr;
}
void EditForm::cxButton2Click() {}
void EditForm::cxButton1Click() {}
void EditForm::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}
std::vector<QLabel*> EditForm::addRow(std::initializer_list<RowItem>)
{
    return {};
}
void EditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
}
void EditForm::reject() {}
void EditForm::layoutRows() {}
void EditForm::placeButtons() {}
void EditForm::leave(int) {}

} // namespace ui
