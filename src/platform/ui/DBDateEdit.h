#pragma once

#include "Editors.h"

#include <QDate>
#include <QLocale>

class QCalendarWidget;
class QFrame;

namespace ui {

// A date editor bound to a date field, with a button that drops down a calendar (as do Alt+Down
// and F4). The date shows in the locale's short format with a four-digit year ("1. 03. 2024" with
// Slovenian settings). The user types a date, in that order of day, month and year with blanks or
// punctuation between the numbers, or picks one in the calendar; a typed date reaches the field as
// soon as it reads as one, and an emptied editor stores null. Text that is no date (an impossible
// day or month included) stays in the editor as typed, the field keeping the last date that read:
// the window asks hasUnreadableText() and shows refusalMessage() when the editor is left.
class DBDateEdit : public ButtonEdit
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    FieldLink& link() { return m_link; }

    // The drop-down calendar, created on first use; shown by showCalendar().
    QCalendarWidget* calendar();
    void showCalendar();
    bool calendarShown() const;

    // Whether the editor holds text that does not read as a date.
    bool hasUnreadableText() const;
    // The message naming the text that does not read ("" when it reads).
    QString refusalMessage() const;

    // The date format of the locale's short format with a four-digit year.
    static QString dateFormat(const QLocale& locale = QLocale());
    // A typed date: its three numbers in the order of the locale's format; a year of one or two
    // digits is in this century. An invalid date for anything else.
    static QDate parse(const QString& text, const QLocale& locale = QLocale());
    // How a date is typed, for messages: the order of the locale's format with its mark, "dd.mm.llll"
    // and the example "01.03.2024" with Slovenian settings.
    static QString typingPattern(const QLocale& locale = QLocale());
    static QString typingExample(const QLocale& locale = QLocale());

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();
    void pick(QDate date);
    FieldLink m_link;
    QFrame* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    // Set while the text is the user's since the field was last shown, with the field's value then.
    bool m_edited = false;
    QVariant m_typedOver;
};

// Moves a popup window under the anchor, its left edge at the anchor's, or above the anchor when it
// does not fit below, always inside the available area of the anchor's screen (the part the task bar
// and panels leave), so that every part of it can be seen and clicked.
void placePopup(QWidget* popup, const QWidget* anchor);

} // namespace ui
