#pragma once

#include "Editors.h"

#include <QLocale>
#include <optional>

namespace ui {

// An amount editor bound to a numeric field. Out of focus it shows the amount with two decimals,
// the locale's thousands mark and the euro sign ("1.234,50 €", "-1.234,50 €" with Slovenian
// settings); with the focus it shows the plain number to edit ("1234,50"). The user types digits,
// one decimal separator (at most two decimals) and a leading minus; what is typed reaches the field
// as a number as soon as it reads as one, and an emptied editor stores null.
class DBCurrencyEdit : public LineEdit
{
    Q_OBJECT
public:
    explicit DBCurrencyEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

    // The shown form of an amount ("" for null).
    static QString displayText(const QVariant& amount, const QLocale& locale = QLocale());
    // The form of an amount to edit ("" for null).
    static QString editText(const QVariant& amount, const QLocale& locale = QLocale());
    // What the user typed as an amount: nullopt when it does not read as one; an empty text is a
    // valid input that reads as no amount (a null QVariant).
    static std::optional<QVariant> parse(const QString& text, const QLocale& locale = QLocale());

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();
    FieldLink m_link;
};

} // namespace ui
