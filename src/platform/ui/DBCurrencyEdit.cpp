#include "DBCurrencyEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <vector>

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

// A typed amount without its sign, cut into runs of digits (as the digits 0 to 9) and the marks
// between them: runs[0] marks[0] runs[1] ... marks[n-1] runs[n]; a run may be empty.
struct Mark
{
    bool decimal;   // the locale's decimal mark
    QString symbol; // a thousands mark as typed, any blank as " "
};
struct Pieces
{
    QStringList runs{QString()};
    std::vector<Mark> marks;
};

// Nullopt when the text holds anything but digits, blanks and the marks an amount may have.
std::optional<Pieces> cutAtMarks(QStringView text, const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    QStringList thousands = {locale.groupSeparator()};
    for (const QString& other : {QStringLiteral("."), QStringLiteral(",")})
        if (other != decimal)
            thousands << other;
    Pieces p;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        const QStringView rest = text.mid(i);
        if (c.isDigit()) {
            p.runs.last() += QChar(u'0' + c.digitValue());
            ++i;
            continue;
        }
        Mark mark{false, QString()};
        qsizetype length = 0;
        if (c.isSpace()) {
            mark.symbol = QStringLiteral(" ");
            length = 1;
        } else if (!decimal.isEmpty() && rest.startsWith(decimal)) {
            mark.decimal = true;
            length = decimal.size();
        } else {
            for (const QString& t : thousands)
                if (!t.isEmpty() && rest.startsWith(t)) {
                    mark.symbol = t;
                    length = t.size();
                    break;
                }
        }
        if (length == 0)
            return std::nullopt;
        p.marks.push_back(mark);
        p.runs << QString();
        i += length;
    }
    return p;
}
} // namespace

DBCurrencyEdit::DBCurrencyEdit(QWidget* parent) : LineEdit(parent), m_link(this, [this] { showValue(); })
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, &m_link, [this](const QString& text) {
        if (const auto value = parse(text))
            m_link.write(*value);
        m_edited = true;
        m_typedOver = m_link.value();
    });
}

bool DBCurrencyEdit::hasUnreadableText() const
{
    return !parse(text()).has_value();
}

QString DBCurrencyEdit::refusalMessage() const
{
    if (!hasUnreadableText())
        return QString();
    return QStringLiteral("Zneska \"%1\" ni mogoče prebrati. Vpišite ga na primer kot %2.")
        .arg(text().trimmed(), QLocale().toString(1234.56, 'f', 2));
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
    if (t.endsWith(u'€'))
        t = t.chopped(1).trimmed();
    bool minus = false;
    for (const QString& sign : {QStringLiteral("-"), QStringLiteral("\u2212"), locale.negativeSign()})
        if (!sign.isEmpty() && t.startsWith(sign)) {
            minus = true;
            t = t.mid(sign.size()).trimmed();
            break;
        }
    const std::optional<Pieces> pieces = cutAtMarks(t, locale);
    if (!pieces)
        return std::nullopt;
    const QStringList& runs = pieces->runs;
    const std::vector<Mark>& marks = pieces->marks;

    // The decimal mark: the locale's, once and last; without it, a thousands mark other than a blank
    // that one or two final digits follow.
    const auto decimal = std::find_if(marks.begin(), marks.end(), [](const Mark& m) { return m.decimal; });
    qsizetype point = -1; // the decimal mark's place among the marks
    if (decimal != marks.end()) {
        point = decimal - marks.begin();
        if (point != static_cast<qsizetype>(marks.size()) - 1)
            return std::nullopt; // a mark after the decimals, a second decimal mark among them
    } else if (!marks.empty() && marks.back().symbol != QLatin1String(" ") && !runs.last().isEmpty() &&
               runs.last().size() <= 2) {
        point = static_cast<qsizetype>(marks.size()) - 1;
    }
    const QString decimals = point >= 0 ? runs.last() : QString();
    if (decimals.size() > 2)
        return std::nullopt;

    // The whole part: one run, or thousands marks of one kind between a first run of one to three
    // digits and runs of three.
    const qsizetype wholeRuns = point >= 0 ? point + 1 : runs.size();
    QString whole;
    for (qsizetype i = 0; i < wholeRuns; ++i) {
        const QString& run = runs[i];
        if (wholeRuns > 1) {
            if (i == 0 ? run.isEmpty() || run.size() > 3 : run.size() != 3)
                return std::nullopt;
            if (i > 0 && marks[i - 1].symbol != marks[0].symbol)
                return std::nullopt;
        }
        whole += run;
    }
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt; // a sign or a mark alone
    qsizetype leadingZeros = 0;
    while (leadingZeros < whole.size() && whole[leadingZeros] == u'0')
        ++leadingZeros;
    if (whole.size() - leadingZeros > integerDigits)
        return std::nullopt;
    const qint64 cents =
        whole.mid(leadingZeros).toLongLong() * 100 + decimals.leftJustified(2, u'0').toLongLong();
    return QVariant(static_cast<double>(minus ? -cents : cents) / 100);
}

void DBCurrencyEdit::showValue()
{
    setReadOnly(!m_link.canWrite());
    const QVariant value = m_link.value();
    // Typed text that does not read stays for correction while the field holds what it held when the
    // text was typed; another row, the end of the editing or a new value from elsewhere replaces it.
    if (m_edited && m_link.canWrite() && value == m_typedOver && hasUnreadableText())
        return;
    m_edited = false;
    const QString text = hasFocus() ? editText(value) : displayText(value);
    if (text != this->text())
        setText(text);
}

void DBCurrencyEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad's decimal key types the locale's decimal mark, whichever mark the keyboard layout
    // gives it.
    if (event->modifiers().testFlag(Qt::KeypadModifier) &&
        (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma)) {
        QKeyEvent point(event->type(), event->key(), event->modifiers(), QLocale().decimalPoint(),
                        event->isAutoRepeat(), event->count());
        LineEdit::keyPressEvent(&point);
        event->setAccepted(point.isAccepted());
        return;
    }
    LineEdit::keyPressEvent(event);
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
