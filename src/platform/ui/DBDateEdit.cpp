#include "DBDateEdit.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

DBDateEdit::DBDateEdit(QWidget* parent) : ButtonEdit(parent), m_link(this, [this] { showValue(); })
{
    button()->setText(QString());
    button()->setArrowType(Qt::DownArrow);
    setRegExpMask(QStringLiteral("[0-9 ./-]{0,12}"));
    connect(this, &ButtonEdit::buttonClicked, this, &DBDateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, &m_link, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            m_link.write(QVariant());
        else if (const QDate date = parse(text); date.isValid())
            m_link.write(date);
    });
}

QString DBDateEdit::dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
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
    static const QRegularExpression marks(QStringLiteral("^[^0-9]*[0-9]+[^0-9]+[0-9]+[^0-9]+[0-9]+[^0-9]*$"));
    if (parts.size() != 3 || !marks.match(text).hasMatch())
        return {};
    // the order of day, month and year in the locale's format
    const QString format = dateFormat(locale);
    const qsizetype at[3] = {format.indexOf(u'd'), format.indexOf(u'M'), format.indexOf(u'y')};
    int order[3] = {0, 1, 2}; // order[i]: which of day, month, year is the i-th number
    std::sort(std::begin(order), std::end(order), [&at](int a, int b) { return at[a] < at[b]; });
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        if (part.size() > 4)
            return {};
        int v = part.toInt();
        if (order[i] == 2) {
            if (part.size() == 3)
                return {};
            if (part.size() <= 2)
                v += 2000;
        }
        values[order[i]] = v;
    }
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
    if (text != this->text())
        setText(text);
}

QCalendarWidget* DBDateEdit::calendar()
{
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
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
    c->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    c->setFocus();
}

bool DBDateEdit::calendarShown() const
{
    return m_popup && m_popup->isVisible();
}

void DBDateEdit::pick(QDate date)
{
    m_popup->hide();
    m_link.write(date);
    showValue();
    setFocus();
}

void DBDateEdit::keyPressEvent(QKeyEvent* event)
{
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
    showValue();
}

} // namespace ui
