/*
 * Turns the template's display patterns into formats and applies them to values, builds fonts from
 * font styles, and links components to their owners and report datasets to their queries.
 * DisplayFormat::number and DisplayFormat::date run while the template is read and throw on a
 * pattern they cannot use; apply runs for each value printed. The SQL a dataset stores and the
 * query it is bound to are kept in step, whichever of setSql and setDataSet is called first.
 */
#include "Template.h"

#include "Report.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <mutex>
#include <stdexcept>

namespace report {

// --- display formats -------------------------------------------------------------------------

DisplayFormat DisplayFormat::number(const QString& pattern)
{
    // "%[-][width][.precision]type": n with thousands separators, f without, d a whole number.
    static const QRegularExpression re(QStringLiteral("^%-?\\d*(?:\\.(\\d+))?([nNfFdD])$"));
    // Group 1 holds the precision digits and group 2 the type letter; a width and a leading '-'
    // are accepted but not used. For example, "%2.2n" gives thousands separators and 2 decimals,
    // "%8f" has no precision and so gets 2 decimals, and "%5d" gets 0.
    const QRegularExpressionMatch m = re.match(pattern);
    if (!m.hasMatch())
        throw std::invalid_argument(
            QStringLiteral("Oblika števila »%1« ni znana.").arg(pattern).toStdString());
    DisplayFormat f;
    f.kind = Kind::Number;
    f.pattern = pattern;
    const QChar type = m.captured(2).at(0).toLower();
    f.thousands = type == u'n';
    f.decimals = type == u'd' ? 0 : (m.captured(1).isEmpty() ? 2 : m.captured(1).toInt());
    return f;
}

DisplayFormat DisplayFormat::date(const QString& pattern)
{
    // d, m and y as in "dd.mm.yyyy"; h, n (minutes) and s for times; anything else is literal.
    QString qt;
    QString literal;
    // QDateTime::toString reads letters as format letters and a single quote as quoting, so a
    // literal run holding either is wrapped in quotes, with each quote inside it doubled. Runs of
    // punctuation are copied unchanged, so "dd.mm.yyyy" becomes "dd.MM.yyyy".
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        bool plain = true;
        for (QChar c : literal)
            plain = plain && !c.isLetter() && c != u'\'';
        qt += plain ? literal : u'\'' + QString(literal).replace(u'\'', QStringLiteral("''")) + u'\'';
        literal.clear();
    };
    for (QChar c : pattern) {
        const QChar lower = c.toLower();
        // Letters are matched in any case, so "DD.MM.YYYY" gives the same result. 'm' becomes the
        // month letter 'M', and 'n' becomes Qt's minute letter 'm'.
        const char16_t mapped = lower == u'd'   ? u'd'
                                : lower == u'm' ? u'M'
                                : lower == u'y' ? u'y'
                                : lower == u'h' ? u'h'
                                : lower == u'n' ? u'm'
                                : lower == u's' ? u's'
                                                : 0;
        if (mapped) {
            flushLiteral();
            qt += QChar(mapped);
        } else {
            literal += c;
        }
    }
    flushLiteral();
    // A literal can never hold d, m, y or h, so these checks only see mapped letters. A pattern
    // made only of minutes and seconds is rejected.
    if (!qt.contains(u'd') && !qt.contains(u'M') && !qt.contains(u'y') && !qt.contains(u'h'))
        throw std::invalid_argument(
            QStringLiteral("Oblika datuma »%1« ni znana.").arg(pattern).toStdString());
    DisplayFormat f;
    f.kind = Kind::Date;
    f.pattern = pattern;
    f.qtDatePattern = qt;
    return f;
}

QString DisplayFormat::apply(const QVariant& value, const QString& plainText) const
{
    // A null value gives an empty text under every kind of format, even None.
    if (value.isNull())
        return QString();
    switch (kind) {
    case Kind::Number: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return plainText;
        QLocale locale;
        // OmitGroupSeparator is cleared or set here so that the choice follows the pattern, not
        // the locale's default.
        locale.setNumberOptions(thousands ? locale.numberOptions() & ~QLocale::OmitGroupSeparator
                                          : locale.numberOptions() | QLocale::OmitGroupSeparator);
        QString text = locale.toString(d, 'f', decimals);
        // a minus as the keyboard writes it, not the locale's typographic one
        if (text.startsWith(locale.negativeSign()) && locale.negativeSign() != QLatin1String("-"))
            text.replace(0, locale.negativeSign().size(), u'-');
        return text;
    }
    case Kind::Date: {
        QDateTime dt;
        // A QDate gets midnight, so hour and minute letters in the pattern print as zeros. Any
        // other type, such as a string, is returned as plain text.
        if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else
            return plainText;
        return dt.isValid() ? dt.toString(qtDatePattern) : plainText;
    }
    case Kind::None:
        break;
    }
    return plainText;
}

// --- fonts -----------------------------------------------------------------------------------

namespace {
// Where a template's font is not installed, its metric-compatible stand-in keeps every line as long
// as it was designed (Debian has the Liberation fonts, not the Windows core fonts).
void insertStandIns()
{
    // call_once registers the substitutions a single time for the whole process, when the first
    // font is built, and does so thread-safely.
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    });
}
} // namespace

QFont FontStyle::font() const
{
    insertStandIns();
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    // With kerning off, a line's width does not depend on which letter pairs meet in it.
    f.setKerning(false);
    return f;
}

// --- components ------------------------------------------------------------------------------

ReportObject::ReportObject(Kind kind, QString name, Band* band)
    : Component(kind, std::move(name), &band->page().report()), m_band(band)
{
}

// The report is reached through the page, and a ReportObject reaches it through its band's page.
// The owner passed in must therefore already point at its report.
Band::Band(QString name, Type type, Page* page)
    : Component(Kind::Band, std::move(name), &page->report()), type(type), m_page(page)
{
}

Band& Page::addBand(const QString& name, Band::Type type)
{
    // The band is held by unique_ptr, so the reference returned stays valid when more bands are
    // added.
    m_bands.push_back(std::make_unique<Band>(name, type, this));
    return *m_bands.back();
}

void ReportDataSet::setSql(const QString& sql)
{
    m_sql = sql;
    if (db::Query* q = query())
        q->setSql(sql);
}

db::Query* ReportDataSet::query() const
{
    // The result is null when no dataset is bound or when the bound dataset is not a Query.
    return qobject_cast<db::Query*>(m_dataSet);
}

void ReportDataSet::setDataSet(db::DataSet* dataSet)
{
    m_dataSet = dataSet;
    // An empty stored statement leaves the query's own SQL as it was.
    if (db::Query* q = query(); q && !m_sql.isEmpty())
        q->setSql(m_sql);
}

} // namespace report
