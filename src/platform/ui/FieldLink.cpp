#include "FieldLink.h"

namespace ui {

FieldLink::FieldLink(QObject* editor, std::function<void()> show) : QObject(editor), m_show(std::move(show))
{
}
void FieldLink::bind(db::DataSource* source, const QString& fieldName)
{
    m_source = source;
    m_fieldName = fieldName;
}
db::Field* FieldLink::field() const
{
    return nullptr;
}
QVariant FieldLink::value() const
{
    return {};
}
QString FieldLink::text() const
{
    return {};
}
bool FieldLink::canWrite() const
{
    return false;
}
void FieldLink::write(const QVariant&) {}
void FieldLink::show() {}

} // namespace ui
