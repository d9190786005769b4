#include "LookupCombo.h"

namespace ui {

LookupComboBase::LookupComboBase(QWidget* parent) : QComboBox(parent) {}
void LookupComboBase::setListSource(db::DataSource* source, const QString& keyField, const QString& listField)
{
    m_listSource = source;
    m_keyField = keyField;
    m_listField = listField;
}
void LookupComboBase::showValue(const QVariant& value)
{
    m_value = value;
}
QVariant LookupComboBase::keyAt(int) const
{
    return {};
}
void LookupComboBase::reload() {}
LookupComboBox::LookupComboBox(QWidget* parent) : LookupComboBase(parent) {}
void LookupComboBox::setValue(const QVariant& value)
{
    showValue(value);
}
DBLookupComboBox::DBLookupComboBox(QWidget* parent) : LookupComboBase(parent), m_link(this, [] {}) {}
void DBLookupComboBox::chosen(const QVariant&) {}

} // namespace ui
