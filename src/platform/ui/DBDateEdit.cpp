/*
 * Keeps a date field and its editor in step: each user edit is read by parse() in the order of the
 * locale's short format and written to the field link when it reads, while showValue() rebuilds
 * the text from the field. showValue() leaves typed text alone while it still stands for the
 * field's date, or while it is unreadable and the field has not changed since it was typed;
 * m_edited and m_typedOver carry that state between the two. The calendar popup is built on first
 * use, and a picked date is written and shown at once. placePopup() keeps the popup on the
 * anchor's screen.
 */
#include "DBDateEdit.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace ui {

namespace {
// The order of day (0), month (1) and year (2) in a date format: element i is the i-th number's part.
std::array<int, 3> partOrder(const QString& format)
{
    // A letter missing from the format gives -1 and sorts first. For "M/d/yyyy", at is {2, 0, 4}
    // and the order is {1, 0, 2}: the first number is the month.
    const qsizetype at[3] = {format.indexOf(u'd'), format.indexOf(u'M'), format.indexOf(u'y')};
    std::array<int, 3> order = {0, 1, 2};
    std::sort(order.begin(), order.end(), [&at](int a, int b) { return at[a] < at[b]; });
    return order;
}

// The mark between the numbers of a date format: its first character that is no letter or blank.
QChar dateMark(const QString& format)
{
    // A format of only letters and blanks gets '.' as its mark.
    for (const QChar c : format)
        if (!c.isLetter() && !c.isSpace())
            return c;
    return u'.';
}

// The three parts of a date in the order of the locale's format, joined by its mark.
QString inOrder(const QLocale& locale, const QString (&parts)[3])
{
    const QString format = DBDateEdit::dateFormat(locale);
    const std::array<int, 3> order = partOrder(format);
    return parts[order[0]] + dateMark(format) + parts[order[1]] + dateMark(format) + parts[order[2]];
}
} // namespace

DBDateEdit::DBDateEdit(QWidget* parent) : ButtonEdit(parent), m_link(this, [this] { showValue(); })
{
    button()->setText(QString());
    button()->setArrowType(Qt::DownArrow);
    connect(this, &ButtonEdit::buttonClicked, this, &DBDateEdit::showCalendar);
    // textEdited comes only from the user's typing, not from setText(). Unreadable text writes
    // nothing, so the field keeps its last readable date; m_typedOver records the field's value
    // after this edit for showValue() to compare.
    connect(this, &QLineEdit::textEdited, &m_link, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            m_link.write(QVariant());
        else if (const QDate date = parse(text); date.isValid())
            m_link.write(date);
        m_edited = true;
        m_typedOver = m_link.value();
    });
}

bool DBDateEdit::hasUnreadableText() const
{
    // Blank text reads as no date, so it is never unreadable.
    return !text().trimmed().isEmpty() && !parse(text()).isValid();
}

QString DBDateEdit::refusalMessage() const
{
    if (!hasUnreadableText())
        return QString();
    return QStringLiteral("Datuma \"%1\" ni mogoče prebrati. Vpišite ga kot %2, na primer %3.")
        .arg(text().trimmed(), typingPattern(), typingExample());
}

QString DBDateEdit::typingPattern(const QLocale& locale)
{
    const QString parts[3] = {QStringLiteral("dd"), QStringLiteral("mm"), QStringLiteral("llll")};
    return inOrder(locale, parts);
}

QString DBDateEdit::typingExample(const QLocale& locale)
{
    const QString parts[3] = {QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("2024")};
    return inOrder(locale, parts);
}

QString DBDateEdit::dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year such as "d.M.yy" becomes "d.M.yyyy"; a format that already has "yyyy" is
    // left as it is.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QDate DBDateEdit::parse(const QString& text, const QLocale& locale)
{
    static const QRegularExpression numbers(QStringLiteral("[0-9]+"));
    QList<QString> parts;
    for (auto it = numbers.globalMatch(text); it.hasNext();)
        parts << it.next().captured();
    // three numbers with marks between them, blanks or punctuation, never letters
    static const QRegularExpression marks(
        QStringLiteral("^[\\s\\p{P}]*[0-9]+[\\s\\p{P}]+[0-9]+[\\s\\p{P}]+[0-9]+[\\s\\p{P}]*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // "1.3.2024" gives the parts {"1", "3", "2024"}; text with letters, or with two or four
    // numbers, is refused.
    if (parts.size() != 3 || !marks.match(text).hasMatch())
        return {};
    const std::array<int, 3> order = partOrder(dateFormat(locale));
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        if (part.size() > 4)
            return {};
        int v = part.toInt();
        // Only the year part gets this check: three digits are refused, and one or two digits fall
        // in this century ("24" is 2024, "5" is 2005).
        if (order[i] == 2) {
            if (part.size() == 3)
                return {};
            if (part.size() <= 2)
                v += 2000;
        }
        values[order[i]] = v;
    }
    // An impossible date such as day 31 of month 2 makes an invalid QDate, which counts as
    // unreadable text.
    return QDate(values[2], values[1], values[0]);
}

void DBDateEdit::showValue()
{
    setReadOnly(!m_link.canWrite());
    const QVariant value = m_link.value();
    const QString text =
        value.isNull() || !value.isValid() ? QString() : QLocale().toString(value.toDate(), dateFormat());
    // a date being typed stays as typed while it stands for the field's date
    if (hasFocus() && parse(this->text()) == value.toDate() && !text.isEmpty())
        return;
    // typed text that does not read stays for correction while the field holds what it held when
    // the text was typed; another row, the end of the editing or a new date from elsewhere replaces it
    if (m_edited && m_link.canWrite() && value == m_typedOver && hasUnreadableText())
        return;
    // Past both checks the typed text is dropped and the field's date is shown in full.
    m_edited = false;
    if (text != this->text())
        setText(text);
}

QCalendarWidget* DBDateEdit::calendar()
{
    if (!m_popup) {
        // The popup is a separate window parented to the editor and is built only once.
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        // Both a click and activation (such as Enter) pick the date.
        connect(m_calendar, &QCalendarWidget::clicked, this, &DBDateEdit::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DBDateEdit::pick);
    }
    return m_calendar;
}

void DBDateEdit::showCalendar()
{
    if (isReadOnly())
        return;
    QCalendarWidget* c = calendar();
    const QDate shown = m_link.value().toDate();
    // An empty field opens the calendar at today.
    c->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    // Polishing first lets adjustSize() measure with the style applied.
    m_popup->ensurePolished();
    m_calendar->ensurePolished();
    m_popup->adjustSize();
    placePopup(m_popup, this);
    m_popup->show();
    placePopup(m_popup, this); // the size it has once shown
    c->setFocus();
}

bool DBDateEdit::calendarShown() const
{
    return m_popup && m_popup->isVisible();
}

void DBDateEdit::pick(QDate date)
{
    // Because m_edited is cleared, showValue() replaces unreadable typed text with the picked
    // date.
    m_popup->hide();
    m_link.write(date);
    m_edited = false; // the picked date replaces whatever was typed
    showValue();
    setFocus();
}

void DBDateEdit::keyPressEvent(QKeyEvent* event)
{
    // F4 and Alt+Down open the calendar; every other key goes to the line edit.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier))) {
        showCalendar();
        return;
    }
    ButtonEdit::keyPressEvent(event);
}

void DBDateEdit::focusOutEvent(QFocusEvent* event)
{
    ButtonEdit::focusOutEvent(event);
    // Without focus, text that reads is shown in the field's format, while unreadable text may
    // stay for the window to refuse.
    showValue();
}

void placePopup(QWidget* popup, const QWidget* anchor)
{
    // Before it is first shown the frame may still be smaller than its size hint.
    const QSize size = popup->frameGeometry().size().expandedTo(popup->sizeHint());
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const QPoint above = anchor->mapToGlobal(QPoint(0, -size.height()));
    const QScreen* screen = anchor->screen();
    if (!screen) {
        popup->move(below);
        return;
    }
    const QRect area = screen->availableGeometry();
    QPoint at = below;
    // The popup moves above only when it overflows the bottom and fits under the top.
    if (at.y() + size.height() > area.bottom() + 1 && above.y() >= area.top())
        at = above;
    // The clamp keeps the right edge inside the area: with an area of 0 to 1919, a width of 300
    // and an anchor at x 1800, x becomes 1620. std::max keeps the bounds ordered for a popup wider
    // than the area.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    popup->move(at);
}

} // namespace ui
