#pragma once

#include "Editors.h"

#include <QLocale>
#include <optional>

namespace ui {

// An amount editor bound to a numeric field. Out of focus it shows the amount with two decimals,
// the locale's thousands mark and the euro sign ("1.234,50 €", "-1.234,50 €" with Slovenian
// settings); with the focus it shows the plain number to edit ("1234,50"). Every key the user types
// goes into the text; the keypad's decimal key types the locale's decimal mark. What is typed reaches
// the field as a number as soon as it reads as one (see parse()), and an emptied editor stores null.
// Text that does not read stays in the editor as typed, the field keeping the last amount that did:
// the window asks hasUnreadableText() and shows refusalMessage() when the editor is left.
class DBCurrencyEdit : public LineEdit
{
    Q_OBJECT
public:
    explicit DBCurrencyEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

    // Whether the editor holds text that does not read as an amount.
    bool hasUnreadableText() const;
    // The message naming the text that does not read ("" when it reads).
    QString refusalMessage() const;

    // The shown form of an amount ("" for null).
    static QString displayText(const QVariant& amount, const QLocale& locale = QLocale());
    // The form of an amount to edit ("" for null).
    static QString editText(const QVariant& amount, const QLocale& locale = QLocale());
    // What the user typed as an amount in whole cents, or nullopt when it cannot be read exactly; an
    // empty text reads as no amount (a null QVariant). It reads a leading minus, digits, blanks, the
    // locale's decimal mark (once, with at most two decimals after it) and thousands marks between
    // groups of three digits: the locale's own, the other of "." and ",", or blanks ("1.234,56",
    // "1 234,56" with Slovenian settings). Without the decimal mark, a thousands mark followed by one
    // or two digits at the end is the decimal mark ("12.5" is 12,50, "1.234" is 1234). A euro sign may
    // follow, as the editor shows it. Letters, a third decimal, misplaced marks, a second sign and
    // more than 13 digits before the decimals do not read.
    static std::optional<QVariant> parse(const QString& text, const QLocale& locale = QLocale());

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();
    FieldLink m_link;
    // Set while the text is the user's since the field was last shown, with the field's value then.
    bool m_edited = false;
    QVariant m_typedOver;
};

} // namespace ui
