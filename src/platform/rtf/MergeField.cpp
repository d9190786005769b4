/*
 * Maps between the stored form of a letter merge field, a bracketed OBRAZCI column expression, and
 * the name the editor shows for it. One case-insensitive pattern, built once, both recognises such
 * expressions and captures their column. mergeFieldName uppercases that column and compares it
 * with the column of each entry in the fixed twenty-field table, falling back to the column
 * itself.
 */
#include "platform/rtf/MergeField.h"

#include <QRegularExpression>

namespace rtf {

namespace {

const QRegularExpression& mergeTextPattern()
{
    // Anchored at both ends, so the whole text must be the expression; the column takes letters,
    // digits, underscores and dollar signs, and the option lets the prefix and the column come in
    // any case.
    static const QRegularExpression pattern(QStringLiteral(R"re(^\[OBRAZCI\."([A-Za-z0-9_$]+)"\]$)re"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

const QList<LetterMergeField>& letterMergeFields()
{
    // Each entry pairs the menu's name with the expression stored in the letter; the columns here
    // are in capitals, which mergeFieldName needs since it compares them with an uppercased
    // column.
    static const QList<LetterMergeField> fields = {
        {QStringLiteral("PLAČNIK NAZIV"), QStringLiteral(R"([OBRAZCI."PLACNIK_NAZIV"])")},
        {QStringLiteral("PLAČNIK NASLOV"), QStringLiteral(R"([OBRAZCI."PLACNIK_NASLOV"])")},
        {QStringLiteral("PLAČNIK POŠTNA"), QStringLiteral(R"([OBRAZCI."PLACNIK_POSTNA"])")},
        {QStringLiteral("PLAČNIK KRAJ"), QStringLiteral(R"([OBRAZCI."PLACNIK_KRAJ"])")},
        {QStringLiteral("PLAČNIK IBAN"), QStringLiteral(R"([OBRAZCI."PLACNIK_IBAN"])")},
        {QStringLiteral("PLAČNIK REF. MODEL"), QStringLiteral(R"([OBRAZCI."PLACNIK_REFERENCA_MODEL"])")},
        {QStringLiteral("PLAČNIK REFERENCA"), QStringLiteral(R"([OBRAZCI."PLACNIK_REFERENCA"])")},
        {QStringLiteral("PREJEMNIK NAZIV"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_NAZIV"])")},
        {QStringLiteral("PREJEMNIK NASLOV"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_NASLOV"])")},
        {QStringLiteral("PREJEMNIK DRŽAVA"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_DRZAVA"])")},
        {QStringLiteral("PREJEMNIK POŠTNA"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_POSTNA"])")},
        {QStringLiteral("PREJEMNIK KRAJ"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_KRAJ"])")},
        {QStringLiteral("PREJEMNIK BIC"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_BIC"])")},
        {QStringLiteral("PREJEMNIK IBAN"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_IBAN"])")},
        {QStringLiteral("PREJEMNIK REF. MODEL"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_REFERENCA_MODEL"])")},
        {QStringLiteral("PREJEMNIK REFERENCA"), QStringLiteral(R"([OBRAZCI."PREJEMNIK_REFERENCA"])")},
        {QStringLiteral("NALOG KODA NAMENA"), QStringLiteral(R"([OBRAZCI."NAMEN_KODA"])")},
        {QStringLiteral("NALOG NAMEN"), QStringLiteral(R"([OBRAZCI."NAMEN"])")},
        {QStringLiteral("NALOG ZNESEK"), QStringLiteral(R"([OBRAZCI."ZNESEK"])")},
        {QStringLiteral("NALOG DATUM PLAČILA"), QStringLiteral(R"([OBRAZCI."DATUM_PLACILA"])")},
    };
    return fields;
}

bool isMergeText(const QString& Text)
{
    return mergeTextPattern().match(Text).hasMatch();
}

QString mergeFieldName(const QString& Text)
{
    const QRegularExpressionMatch match = mergeTextPattern().match(Text);
    if (!match.hasMatch())
        return Text;
    // [obrazci."placnik_naziv"] gives PLACNIK_NAZIV, which matches the first entry and returns
    // "PLAČNIK NAZIV"; [OBRAZCI."MOJ_STOLPEC"] matches no entry and falls through to "MOJ
    // STOLPEC".
    const QString column = match.captured(1).toUpper();
    for (const LetterMergeField& field : letterMergeFields())
        if (mergeTextPattern().match(field.Text).captured(1) == column)
            return field.Name;
    return QString(column).replace(u'_', u' ');
}

} // namespace rtf
