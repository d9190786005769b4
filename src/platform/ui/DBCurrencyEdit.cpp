#include "DBCurrencyEdit.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <cmath>

namespace ui {

namespace {
constexpr int integerDigits = 13; // with two decimals, what a double still holds exactly to the cent

QString minusFree(double amount, const QLocale& locale, bool grouped)
{
    QLocale l = locale;
    l.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return l.toString(std::fabs(amount), 'f', 2);
}

// Amounts below half a cent are shown as 0,00, without a minus.
bool negative(double amount)
{
    return std::round(amount * 100) < 0;
}
} // namespace

DBCurrencyEdit::DBCurrencyEdit(QWidget* parent) : LineEdit(parent), m_link(this, [this] { showValue(); })
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    setRegExpMask(QStringLiteral("-?[0-9]{0,%1}(%2[0-9]{0,2})?").arg(integerDigits).arg(point));
    connect(this, &QLineEdit::textEdited, &m_link, [this](const QString& text) {
        if (const auto value = parse(text))
            m_link.write(*value);
    });
}

QString DBCurrencyEdit::displayText(const QVariant& amount, const QLocale& locale)
{
    if (amount.isNull() || !amount.isValid())
        return QString();
    const double value = amount.toDouble();
    return (negative(value) ? QStringLiteral("-") : QString()) + minusFree(value, locale, true) +
           QStringLiteral(" €");
}

QString DBCurrencyEdit::editText(const QVariant& amount, const QLocale& locale)
{
    if (amount.isNull() || !amount.isValid())
        return QString();
    const double value = amount.toDouble();
    return (negative(value) ? QStringLiteral("-") : QString()) + minusFree(value, locale, false);
}

std::optional<QVariant> DBCurrencyEdit::parse(const QString& text, const QLocale& locale)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    bool minus = false;
    if (t.startsWith(u'-') || t.startsWith(locale.negativeSign())) {
        minus = true;
        t = t.mid(t.startsWith(u'-') ? 1 : locale.negativeSign().size());
    }
    if (t.startsWith(locale.decimalPoint()))
        t.prepend(u'0');
    if (t.endsWith(locale.decimalPoint()))
        t.chop(locale.decimalPoint().size());
    static const QRegularExpression plain(QStringLiteral("^[0-9]+([^0-9][0-9]+)?$"));
    if (!plain.match(t).hasMatch())
        return std::nullopt; // a sign alone, or something else that is not yet a number
    QLocale l = locale;
    l.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = l.toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    const double cents = std::round(value * 100) / 100;
    return QVariant(minus && cents != 0 ? -cents : cents);
}

void DBCurrencyEdit::showValue()
{
    setReadOnly(!m_link.canWrite());
    const QVariant value = m_link.value();
    const QString text = hasFocus() ? editText(value) : displayText(value);
    if (text != this->text())
        setText(text);
}

void DBCurrencyEdit::focusInEvent(QFocusEvent* event)
{
    showValue();
    LineEdit::focusInEvent(event);
}

void DBCurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    LineEdit::focusOutEvent(event);
    showValue();
}

} // namespace ui
