#include "Editors.h"

#include <QToolButton>

namespace ui {

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent), m_rules(nullptr) {}
void LineEdit::setMaxLength(int length)
{
    m_maxLength = length;
}
void LineEdit::setRegExpMask(const QString&) {}
QString LineEdit::regExpMask() const
{
    return {};
}
DBTextEdit::DBTextEdit(QWidget* parent) : LineEdit(parent), m_link(this, [] {}) {}
DBMaskEdit::DBMaskEdit(QWidget* parent) : LineEdit(parent), m_link(this, [] {}) {}
void DBMaskEdit::setEditMask(const QString& mask)
{
    m_editMask = mask;
}
QString DBMaskEdit::valueText() const
{
    return text();
}
QString DBMaskEdit::toInputMask(const QString&, bool)
{
    return {};
}
void DBMaskEdit::applyMask() {}
ButtonEdit::ButtonEdit(QWidget* parent) : LineEdit(parent), m_button(new QToolButton(this)) {}
void ButtonEdit::resizeEvent(QResizeEvent* event)
{
    LineEdit::resizeEvent(event);
}
DBButtonEdit::DBButtonEdit(QWidget* parent) : ButtonEdit(parent), m_link(this, [] {}) {}
DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), m_link(this, [] {}) {}
void DBCheckBox::nextCheckState()
{
    QCheckBox::nextCheckState();
}
DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(this, [] {}) {}
QString editorText(const QWidget*)
{
    return {};
}

} // namespace ui
