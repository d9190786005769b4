/*
 * Finds and evaluates square-bracket references to report variables or dataset fields.
 * parseReference() turns an expression's text into a Reference, evaluate() looks it up in the
 * Report, and expandText() passes each bracketed piece of a text through both and formats the
 * value. Every failure is a std::runtime_error with a Slovenian message.
 */
#include "Expression.h"

#include "Report.h"
#include "platform/db/DataSet.h"

#include <stdexcept>

namespace report {

namespace {
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QStringView trimmed(QStringView s)
{
    return s.trimmed();
}

// A plain name at the start of s: its length, 0 when s does not start with one.
qsizetype nameLength(QStringView s)
{
    if (s.isEmpty() || !isNameStart(s.front()))
        return 0;
    qsizetype n = 1;
    while (n < s.size() && isNameChar(s[n]))
        ++n;
    return n;
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}
} // namespace

std::optional<Reference> parseReference(QStringView expression)
{
    QStringView s = trimmed(expression);
    const qsizetype first = nameLength(s);
    if (first == 0)
        return std::nullopt;
    const QStringView name = s.left(first);
    QStringView rest = trimmed(s.mid(first));
    // A lone name is a variable: " IDDopis " gives the variable IDDopis.
    if (rest.isEmpty())
        return Reference{QString(), QString(), name.toString()};
    if (rest.front() != u'.')
        return std::nullopt;
    rest = trimmed(rest.mid(1));
    QStringView field;
    // A quoted field runs to the next quote and may hold spaces and other characters, but not a
    // quote; only spaces may follow it, so Obrazci."A B" gives the field A B.
    if (!rest.isEmpty() && rest.front() == u'"') {
        const qsizetype close = rest.indexOf(u'"', 1);
        if (close < 0 || !trimmed(rest.mid(close + 1)).isEmpty())
            return std::nullopt;
        field = rest.mid(1, close - 1);
    } else {
        const qsizetype n = nameLength(rest);
        // An unquoted field must be one whole name: for Obrazci.A B the name length is 1 against a
        // size of 3, so the reference is refused.
        if (n == 0 || n != rest.size())
            return std::nullopt;
        field = rest;
    }
    // Refuses an empty quoted field, as in Obrazci."".
    if (field.isEmpty())
        return std::nullopt;
    return Reference{name.toString(), field.toString(), QString()};
}

bool resolves(const Report& report, const Reference& reference)
{
    if (reference.dataSet.isEmpty())
        return report.hasVariable(reference.variable);
    // For a dataset, only its existence is checked, not its field or whether it is open.
    return report.findDataSet(reference.dataSet) != nullptr;
}

ReferenceValue evaluate(const Report& report, const Reference& reference)
{
    if (reference.dataSet.isEmpty()) {
        if (!report.hasVariable(reference.variable))
            fail(QStringLiteral("Spremenljivke %1 ni.").arg(reference.variable));
        const QVariant v = report.variable(reference.variable);
        return {v, v.isNull() ? QString() : v.toString()};
    }
    const ReportDataSet* rds = report.findDataSet(reference.dataSet);
    if (!rds)
        fail(QStringLiteral("Podatkovnega niza %1 ni.").arg(reference.dataSet));
    const db::DataSet* ds = rds->dataSet();
    if (!ds || !ds->active())
        fail(QStringLiteral("Podatkovni niz %1 ni odprt.").arg(rds->name()));
    const db::Field* field = ds->findField(reference.field);
    if (!field)
        fail(QStringLiteral("Podatkovni niz %1 nima polja %2.").arg(rds->name(), reference.field));
    // An open dataset with no rows gives a null value and empty text, not an error.
    if (ds->isEmpty())
        return {};
    const QVariant v = field->value();
    return {v, db::Field::toText(v, field->dataType())};
}

QString expandText(const Report& report, const QString& text, const DisplayFormat& format,
                   const QString& objectName)
{
    const qsizetype open = text.indexOf(u'[');
    if (open < 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype from = 0;
    // Each pass copies the text before the bracket, puts the value in place of the bracket, and
    // continues after its ']'; the text after the last bracket is added after the loop. For
    // example, "a[X]b" gives a, then X's value, then b.
    for (qsizetype at = open; at >= 0; at = text.indexOf(u'[', from)) {
        out += QStringView(text).mid(from, at - from);
        const qsizetype close = text.indexOf(u']', at + 1);
        if (close < 0)
            fail(QStringLiteral("Objekt %1: izraz »%2« nima zaključnega oklepaja.")
                     .arg(objectName, text.mid(at)));
        const QStringView inner = QStringView(text).mid(at + 1, close - at - 1);
        const std::optional<Reference> ref = parseReference(inner);
        if (!ref)
            fail(QStringLiteral("Objekt %1: izraza [%2] ni mogoče izračunati.")
                     .arg(objectName, inner.toString()));
        try {
            const ReferenceValue v = evaluate(report, *ref);
            out += format.kind == DisplayFormat::Kind::None ? v.plain : format.apply(v.value, v.plain);
        } catch (const std::exception& e) {
            fail(QStringLiteral("Objekt %1: izraza [%2] ni mogoče izračunati. %3")
                     .arg(objectName, inner.toString(), QString::fromStdString(e.what())));
        }
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace report
