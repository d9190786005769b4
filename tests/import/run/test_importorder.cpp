// One imported order built from the mapping: the cuts, the amount and date conversions, the IBAN
// grouping, the reference corrections with their findings, and when the order gets a QR code.

#include "LocaleScope.h"
#include "common/reference.h"
#include "import/importorder.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Used with LocaleScope, so amounts and dates read the Slovenian way whatever the machine's
// locale.
const QLocale slovenian(QLocale::Slovenian, QLocale::Slovenia);
// A fixed date given to BuildImportedOrder; an empty date column takes it.
const QDate today(2024, 5, 17);

// The mapping texts are used as they stand: no placeholders to expand.
QString asIs(const QString& text)
{
    // An identity expander: each mapping text reaches the order unchanged.
    return text;
}

ImportedOrder Built(const ImportTemplate& mapping)
{
    return BuildImportedOrder(mapping, asIs, today);
}

TEST(ImportedOrderValues, TextsAreCutToTheirColumns)
{
    // Each case pairs a mapping key with the member it fills and the number of characters it
    // keeps.
    const struct
    {
        const char* key;
        QString ImportedOrder::*column;
        int width; // 0: not cut
    } cases[] = {
        {"edtKodaNamena", &ImportedOrder::NAMEN_KODA, 4},
        {"edtNamen", &ImportedOrder::NAMEN, 42},
        {"edtPrejemnikBIC", &ImportedOrder::PREJEMNIK_BIC, 8},
        {"edtPrejemnikIme", &ImportedOrder::PREJEMNIK_NAZIV, 33},
        {"edtPrejemnikNaslov", &ImportedOrder::PREJEMNIK_NASLOV, 33},
        {"edtPrejemnikPostna", &ImportedOrder::PREJEMNIK_POSTNA, 0},
        {"edtPrejemnikKraj", &ImportedOrder::PREJEMNIK_KRAJ, 33},
        {"edtPrejemnikDrzava", &ImportedOrder::PREJEMNIK_DRZAVA, 0},
        {"edtPrejemnikReferenca1Plain", &ImportedOrder::PREJEMNIK_REFERENCA_MODEL, 4},
        {"edtPrejemnikReferenca2Plain", &ImportedOrder::PREJEMNIK_REFERENCA, 22},
        {"edtPlacnikIme", &ImportedOrder::PLACNIK_NAZIV, 33},
        {"edtPlacnikNaslov", &ImportedOrder::PLACNIK_NASLOV, 33},
        {"edtPlacnikPostna", &ImportedOrder::PLACNIK_POSTNA, 0},
        {"edtPlacnikKraj", &ImportedOrder::PLACNIK_KRAJ, 33},
        {"edtPlacnikReferenca1Plain", &ImportedOrder::PLACNIK_REFERENCA_MODEL, 4},
        {"edtPlacnikReferenca2Plain", &ImportedOrder::PLACNIK_REFERENCA, 22},
    };
    // Blanks at either end count and stay: nothing is trimmed.
    const QString text = QStringLiteral(" Čšž ") + QString(60, u'x') + QStringLiteral(" ");
    for (const auto& c : cases) {
        ImportTemplate mapping;
        *mapping.Text(c.key) = text;
        const ImportedOrder order = Built(mapping);
        // A pointer to member lets one loop check a different column in each case.
        EXPECT_EQ(order.*c.column, c.width ? text.left(c.width) : text) << c.key;
    }
}

TEST(ImportedOrderValues, CutCountsCharactersAndNeverSplitsOne)
{
    // The two UTF-16 units of this character are what the last two checks use to tell characters
    // from units.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two UTF-16 units
    EXPECT_EQ(CutText(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(CutText(QStringLiteral("ab"), 4), QStringLiteral("ab"));
    // Three such characters are six UTF-16 units. Keeping two characters keeps four units, not
    // two.
    EXPECT_EQ(CutText(clef + clef + clef, 2), clef + clef);
    // A cut at four UTF-16 units would split the character in half; counted in characters it is
    // kept whole after "abc".
    EXPECT_EQ(CutText(QStringLiteral("abc") + clef + QStringLiteral("d"), 4), QStringLiteral("abc") + clef);
}

TEST(ImportedOrderValues, IbansAreGroupedOrEmptied)
{
    // Blanks and dashes are dropped, and the 19-character IBANs are regrouped in fours. In these
    // cases only the 19-character ones are kept; others are emptied.
    const struct
    {
        const char* text;
        const char* stored;
    } cases[] = {
        {"SI56191000000123438", "SI56 1910 0000 0123 438"},
        {"SI56 1910 0000 0123 438", "SI56 1910 0000 0123 438"},
        {"SI56-1910-0000-0123-438", "SI56 1910 0000 0123 438"},
        {"SI56191000000123439", "SI56 1910 0000 0123 439"}, // a wrong check is still grouped
        {"SI5619100000012", ""},                            // 15 characters
        {"DE89370400440532013000", ""},                     // 22 characters
        {"", ""},
    };
    // The same text goes into both IBAN columns, so the recipient and the payer must be treated
    // alike.
    for (const auto& c : cases) {
        ImportTemplate mapping;
        *mapping.Text("edtPrejemnikIBAN") = QString::fromUtf8(c.text);
        *mapping.Text("edtPlacnikIBAN") = QString::fromUtf8(c.text);
        const ImportedOrder order = Built(mapping);
        EXPECT_EQ(order.PREJEMNIK_IBAN, QString::fromUtf8(c.stored)) << c.text;
        EXPECT_EQ(order.PLACNIK_IBAN, QString::fromUtf8(c.stored)) << c.text;
    }
}

// Amounts read as the amount editor reads typed ones; a text that does not read is no amount.
TEST(ImportedOrderValues, AmountsAsTheAmountEditorReadsThem)
{
    // Amounts are read in the Slovenian locale, with a decimal comma and dot or blank grouping.
    const LocaleScope locale(slovenian);
    const std::optional<double> none;
    const struct
    {
        const char* text;
        std::optional<double> amount;
    } cases[] = {
        {"1234,56", 1234.56},
        {"1.234,56", 1234.56},
        {"1 234,5", 1234.5},
        {"1\u00A0234,56", 1234.56}, // a no-break space groups as a blank does
        {"1234.56", 1234.56},       // a decimal point before two final digits
        {"12.5", 12.5},
        {"1.234", 1234},
        {"1.234.567", 1234567},
        {"-3,5", -3.5},
        {"12", 12},
        {" 7,00 ", 7},
        {"", 0.0}, // an empty column: 0
        {"abc", none},
        {"12,3x", none},
        {"1,2,3", none},
        {"0,005", none}, // a third decimal
    };
    // An empty text gives 0, and only unreadable text gives no value.
    for (const auto& c : cases)
        EXPECT_EQ(ImportAmount(QString::fromUtf8(c.text)), c.amount) << c.text;
}

TEST(ImportedOrderValues, DatesInTheShortFormatOrIsoOrNone)
{
    // Dates are read in the Slovenian short format, either with or without blanks and leading
    // zeros, or as ISO.
    const LocaleScope locale(slovenian);
    const std::optional<QDate> none;
    const struct
    {
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"1. 3. 2024", QDate(2024, 3, 1)},
        {"01.03.2024", QDate(2024, 3, 1)},
        {"31. 12. 2025", QDate(2025, 12, 31)},
        {"1.3.24", QDate(2024, 3, 1)},
        {"2024-03-01", QDate(2024, 3, 1)},
        {" 2024-3-1 ", QDate(2024, 3, 1)},
        {"", today},
        {"  ", today},
        {"jutri", none},
        {"31. 2. 2024", none},
        {"31.2.2024", none},
        {"2024-02-30", none},
        {"2024-13-01", none},
        {"1. 3.", none},
    };
    // A blank text gives the given today. A date that does not exist, such as 31 February or month
    // 13, gives no value instead of being shifted.
    for (const auto& c : cases)
        EXPECT_EQ(ImportDate(QString::fromUtf8(c.text), today), c.date) << c.text;
}

// What an order keeps of an amount or a date that does not read: nothing, and the text for the
// finding.
TEST(ImportedOrderValues, UnreadAmountAndDateStayEmpty)
{
    const LocaleScope locale(slovenian);
    ImportTemplate m;
    *m.Text("edtZnesekPlain") = QStringLiteral("abc");
    *m.Text("edtDatum") = QStringLiteral("31.2.2024");
    // When a text does not read, ZNESEK is left empty and DATUM_PLACILA invalid, and the raw text
    // is kept for the finding.
    ImportedOrder o = Built(m);
    EXPECT_FALSE(o.ZNESEK.has_value());
    EXPECT_FALSE(o.DATUM_PLACILA.isValid());
    EXPECT_EQ(o.UnreadAmount, "abc");
    EXPECT_EQ(o.UnreadDate, "31.2.2024");
    *m.Text("edtZnesekPlain") = QString();
    *m.Text("edtDatum") = QString();
    // Rebuilding from empty texts gives 0 and today and clears both unread texts, so nothing
    // carries over from the earlier build.
    o = Built(m);
    EXPECT_EQ(o.ZNESEK, 0.0);
    EXPECT_EQ(o.DATUM_PLACILA, today);
    EXPECT_TRUE(o.UnreadAmount.isEmpty());
    EXPECT_TRUE(o.UnreadDate.isEmpty());
}

TEST(ImportedOrderValues, FlagsCountTickedOnly)
{
    ImportTemplate mapping;
    *mapping.Flag("edtDvig") = true;
    *mapping.Flag("edtIzjava") = true;
    // Only the two ticked flags become 1. With every text empty, the amount is 0 and the date is
    // today.
    const ImportedOrder order = Built(mapping);
    EXPECT_EQ(order.POLOG, 0);
    EXPECT_EQ(order.DVIG, 1);
    EXPECT_EQ(order.NUJNO, 0);
    EXPECT_EQ(order.IZJAVA, 1);
    EXPECT_EQ(order.ZNESEK, 0);
    EXPECT_EQ(order.DATUM_PLACILA, today);
}

// The texts are expanded in the order the columns are set, each once.
TEST(ImportedOrderValues, EveryTextIsExpandedOnceInColumnOrder)
{
    ImportTemplate mapping;
    // Each text is set to its own key, so whatever reaches the expander names its column.
    for (int i = 0; i < ImportTemplateTextCount; ++i)
        mapping.Texts[i] = QString::fromLatin1(ImportTemplateTextKeys[i]);
    QStringList expanded;
    BuildImportedOrder(
        mapping,
        [&](const QString& text) {
            expanded << text;
            // Every expansion returns empty; only the recorded calls matter here.
            return QString();
        },
        today);
    const QStringList columnOrder = {
        "edtZnesekPlain",
        "edtKodaNamena",
        "edtNamen",
        "edtDatum",
        "edtPrejemnikBIC",
        "edtPrejemnikIBAN",
        "edtPrejemnikIme",
        "edtPrejemnikNaslov",
        "edtPrejemnikPostna",
        "edtPrejemnikKraj",
        "edtPrejemnikDrzava",
        "edtPrejemnikReferenca1Plain",
        "edtPrejemnikReferenca2Plain",
        "edtPlacnikIBAN",
        "edtPlacnikIme",
        "edtPlacnikNaslov",
        "edtPlacnikPostna",
        "edtPlacnikKraj",
        "edtPlacnikReferenca1Plain",
        "edtPlacnikReferenca2Plain",
    };
    // Comparing the whole list checks the order and also that each text is expanded exactly once.
    EXPECT_EQ(expanded, columnOrder);
}

struct ReferenceCase
{
    const char* name;
    const char* model;
    const char* reference;
    // nullptr means the reference is not compared, as in the 20-character RF case.
    const char* corrected; // the reference after the corrections
    std::optional<ReferenceFinding> finding;
};

TEST(ImportedOrderReferences, CorrectionsAndFindings)
{
    // SI12 "12345" gains its check digit to become "123455". RF "539007547034" gains "18" in
    // front. References with models in small letters stay as written.
    const ReferenceCase cases[] = {
        {"valid SI12", "SI12", "123455", "123455", std::nullopt},
        {"both empty", "", "", "", std::nullopt},
        {"SI12 without its check digit", "SI12", "123456789012", "1234567890120",
         ReferenceFinding::RecipientCorrected},
        {"SI12 short", "SI12", "12345", "123455", ReferenceFinding::RecipientCorrected},
        {"SI12 of 13 characters stays", "SI12", "1234567890124", "1234567890124", std::nullopt},
        {"si12 in small letters stays", "si12", "123456789012", "123456789012", std::nullopt},
        {"SI00 stays", "SI00", "12-34x", "12-34x", std::nullopt},
        {"RF without check digits", "RF", "539007547034", "18539007547034",
         ReferenceFinding::RecipientRfCorrected},
        // The digits of the reference as the check reads it; its groups stay as written.
        {"RF written in groups", "RF", "5390 0754 7034", "185390 0754 7034",
         ReferenceFinding::RecipientRfCorrected},
        {"rf in small letters stays", "rf", "539007547034", "539007547034", std::nullopt},
        {"four-letter model starting with RF stays", "RF19", "539007547034", "539007547034", std::nullopt},
        {"RF of 20 characters fits", "RF", "ABCDEFGHIJ1234567890", nullptr,
         ReferenceFinding::RecipientRfCorrected},
        {"RF of 21 characters is too long", "RF", "ABCDEFGHIJ12345678901", "ABCDEFGHIJ12345678901",
         ReferenceFinding::RecipientRfTooLong},
        {"RF of 22 characters is too long", "RF", "ABCDEFGHIJ123456789012", "ABCDEFGHIJ123456789012",
         ReferenceFinding::RecipientRfTooLong},
    };
    for (const ReferenceCase& c : cases) {
        // Each case runs once for the recipient pair and once for the payer pair.
        for (const bool payer : {false, true}) {
            ImportTemplate mapping;
            *mapping.Text(payer ? "edtPlacnikReferenca1Plain" : "edtPrejemnikReferenca1Plain") = c.model;
            *mapping.Text(payer ? "edtPlacnikReferenca2Plain" : "edtPrejemnikReferenca2Plain") = c.reference;
            ImportedOrder order = Built(mapping);
            const QList<ReferenceFinding> findings = CorrectReferences(order);
            const QString& model = payer ? order.PLACNIK_REFERENCA_MODEL : order.PREJEMNIK_REFERENCA_MODEL;
            const QString& reference = payer ? order.PLACNIK_REFERENCA : order.PREJEMNIK_REFERENCA;
            const std::string name = std::string(c.name) + (payer ? " (payer)" : " (recipient)");

            EXPECT_EQ(model, QString::fromUtf8(c.model)) << name;
            if (c.corrected) {
                EXPECT_EQ(reference, QString::fromUtf8(c.corrected)) << name;
            }
            QList<ReferenceFinding> expected;
            if (c.finding)
                expected << ReferenceFinding(static_cast<int>(*c.finding) + (payer ? 3 : 0));
            EXPECT_EQ(findings, expected) << name;
            // A corrected reference passes the check it failed.
            if (c.finding && *c.finding != ReferenceFinding::RecipientRfTooLong) {
                EXPECT_TRUE(IsValidReference(model, reference)) << name;
            } else {
                EXPECT_EQ(reference, QString::fromUtf8(c.reference)) << name;
            }
            // The other party's empty pair is valid and untouched.
            EXPECT_TRUE((payer ? order.PREJEMNIK_REFERENCA : order.PLACNIK_REFERENCA).isEmpty()) << name;
        }
    }
}

// A reference written with its model in front is split, not given a second model; a valid pair then
// stays as it is, without a finding.
TEST(ImportedOrderReferences, ReferenceCarryingItsModel)
{
    const struct
    {
        const char* model;
        const char* reference;
        const char* storedModel;
        const char* storedReference;
        bool finding;
    } cases[] = {
        {"RF", "RF18539007547034", "RF18", "539007547034", false},
        {"RF", "RF18 5390 0754 7034", "RF18", "5390 0754 7034", false},
        {"RF18", "RF18539007547034", "RF18", "539007547034", false},
        {"SI12", "SI12 123455", "SI12", "123455", false},
        {"SI", "SI12123455", "SI12", "123455", false},
        {"SI00", "SI12-34", "SI00", "SI12-34", false}, // another model's number: left as written
        // wrong check digits carried by the reference are not replaced by others
        {"RF", "RF19539007547034", "RF19", "539007547034", false},
        // the model's letters alone are not a prefix: the reference is completed as before
        {"RF", "539007547034", "RF", "18539007547034", true},
    };
    // The same pair goes to both parties. A finding for this case means one finding per party, two
    // in all.
    for (const auto& c : cases) {
        ImportTemplate mapping;
        *mapping.Text("edtPrejemnikReferenca1Plain") = QString::fromUtf8(c.model);
        *mapping.Text("edtPrejemnikReferenca2Plain") = QString::fromUtf8(c.reference);
        *mapping.Text("edtPlacnikReferenca1Plain") = QString::fromUtf8(c.model);
        *mapping.Text("edtPlacnikReferenca2Plain") = QString::fromUtf8(c.reference);
        ImportedOrder order = Built(mapping);
        const QList<ReferenceFinding> findings = CorrectReferences(order);
        // The case name joins model and reference so that a failure points to its pair.
        const std::string name = std::string(c.model) + " " + c.reference;
        EXPECT_EQ(order.PREJEMNIK_REFERENCA_MODEL, QString::fromUtf8(c.storedModel)) << name;
        EXPECT_EQ(order.PREJEMNIK_REFERENCA, QString::fromUtf8(c.storedReference)) << name;
        EXPECT_EQ(order.PLACNIK_REFERENCA_MODEL, QString::fromUtf8(c.storedModel)) << name;
        EXPECT_EQ(order.PLACNIK_REFERENCA, QString::fromUtf8(c.storedReference)) << name;
        EXPECT_EQ(findings.size(), c.finding ? 2 : 0) << name;
    }
}

TEST(ImportedOrderReferences, RecipientFindingComesFirst)
{
    ImportTemplate mapping;
    *mapping.Text("edtPlacnikReferenca1Plain") = QStringLiteral("RF");
    *mapping.Text("edtPlacnikReferenca2Plain") = QStringLiteral("539007547034");
    *mapping.Text("edtPrejemnikReferenca1Plain") = QStringLiteral("SI12");
    *mapping.Text("edtPrejemnikReferenca2Plain") = QStringLiteral("12345");
    ImportedOrder order = Built(mapping);
    // The recipient's finding comes first even though the payer's texts were set first.
    EXPECT_EQ(CorrectReferences(order), (QList<ReferenceFinding>{ReferenceFinding::RecipientCorrected,
                                                                 ReferenceFinding::PayerRfCorrected}));
}

TEST(ImportedOrderFindings, LinesNameTheOrder)
{
    const struct
    {
        QString text;
        // Every finding text names the order by its ID, here "17", and the party concerned.
        const char* expected;
    } cases[] = {
        {RecipientIbanFindingText("17"), "Obrazec ID:17 nima pravilnega IBAN prejemnika."},
        {PayerIbanFindingText("17"), "Obrazec ID:17 nima pravilnega IBAN plačnika."},
        {ReferenceFindingText(ReferenceFinding::RecipientCorrected, "17"),
         "Obrazec ID:17 nima pravilne reference prejemnika. Referenca je popravljena v pravilno."},
        {ReferenceFindingText(ReferenceFinding::RecipientRfCorrected, "17"),
         "Obrazec ID:17 nima pravilne RF reference prejemnika. Referenca je popravljena v pravilno."},
        {ReferenceFindingText(ReferenceFinding::RecipientRfTooLong, "17"),
         "Obrazec ID:17 nima pravilne RF reference prejemnika. Referenca je predolga, da bi jo popravili."},
        {ReferenceFindingText(ReferenceFinding::PayerCorrected, "17"),
         "Obrazec ID:17 nima pravilne reference plačnika. Referenca je popravljena v pravilno."},
        {ReferenceFindingText(ReferenceFinding::PayerRfCorrected, "17"),
         "Obrazec ID:17 nima pravilne RF reference plačnika. Referenca je popravljena v pravilno."},
        {ReferenceFindingText(ReferenceFinding::PayerRfTooLong, "17"),
         "Obrazec ID:17 nima pravilne RF reference plačnika. Referenca je predolga, da bi jo popravili."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text.toStdString(), c.expected);
}

ImportTemplate CompleteMapping()
{
    // A mapping that gets a code as it stands. It has no date and no payer IBAN, and the first
    // case shows that neither is needed.
    ImportTemplate m;
    *m.Text("edtPlacnikIme") = QStringLiteral("Ana Novak");
    *m.Text("edtPlacnikNaslov") = QStringLiteral("Slovenska 1");
    *m.Text("edtPlacnikPostna") = QStringLiteral("1000");
    *m.Text("edtPlacnikKraj") = QStringLiteral("Ljubljana");
    *m.Text("edtKodaNamena") = QStringLiteral("OTHR");
    *m.Text("edtNamen") = QStringLiteral("Račun 12");
    *m.Text("edtZnesekPlain") = QStringLiteral("10");
    *m.Text("edtPrejemnikIBAN") = QStringLiteral("SI56191000000123438");
    *m.Text("edtPrejemnikReferenca1Plain") = QStringLiteral("SI12");
    *m.Text("edtPrejemnikReferenca2Plain") = QStringLiteral("123455");
    *m.Text("edtPrejemnikIme") = QStringLiteral("Šola");
    *m.Text("edtPrejemnikNaslov") = QStringLiteral("Žalska 3");
    *m.Text("edtPrejemnikPostna") = QStringLiteral("3325");
    *m.Text("edtPrejemnikKraj") = QStringLiteral("Šoštanj");
    *m.Text("edtPrejemnikDrzava") = QStringLiteral("Slovenija");
    return m;
}

TEST(ImportedOrderCode, WhenAnOrderGetsOne)
{
    const LocaleScope locale(slovenian);
    const struct
    {
        const char* name;
        const char* key;
        const char* text;
        bool hasCode;
    } cases[] = {
        {"complete", nullptr, nullptr, true},
        {"no payer name", "edtPlacnikIme", "", false},
        {"no purpose code", "edtKodaNamena", "", false},
        {"IBAN emptied by its length", "edtPrejemnikIBAN", "SI5619100000012", false},
        {"no reference", "edtPrejemnikReferenca2Plain", "", false},
        {"no reference under SI99", "edtPrejemnikReferenca1Plain", "SI99", true},
        {"no country", "edtPrejemnikDrzava", "", false},
        {"an amount that does not read", "edtZnesekPlain", "abc", false},
        {"an amount of 0", "edtZnesekPlain", "0", true},
        {"a date that does not exist", "edtDatum", "31. 2. 2024", false},
        {"amount too large for the code", "edtZnesekPlain", "1000000000", false},
        {"negative amount", "edtZnesekPlain", "-1", false},
        {"no date: today", "edtDatum", "", true},
        {"payer IBAN is not needed", "edtPlacnikIBAN", "", true},
    };
    // Each case changes one text of the complete mapping, or none.
    for (const auto& c : cases) {
        ImportTemplate mapping = CompleteMapping();
        if (c.key)
            *mapping.Text(c.key) = QString::fromUtf8(c.text);
        // With the model changed to SI99, the reference is emptied too, so that case shows an
        // empty reference under SI99 still gets a code.
        if (c.key && QByteArray(c.key) == "edtPrejemnikReferenca1Plain")
            *mapping.Text("edtPrejemnikReferenca2Plain") = QString();
        const ImportedOrder order = Built(mapping);
        // UpnQrWanted on the converted order must agree with RenderImportedUpnQr: a payload and a
        // symbol exactly when a code is wanted.
        EXPECT_EQ(UpnQrWanted(ImportedUpnQrOrder(order)), c.hasCode) << c.name;
        const UpnQrCode code = RenderImportedUpnQr(order);
        EXPECT_EQ(code.payload.isEmpty(), !c.hasCode) << c.name;
        EXPECT_EQ(code.symbol.isEmpty(), !c.hasCode) << c.name;
        if (c.hasCode) {
            // The rendered payload must be the same text that FormatUpnQrPayload gives for the
            // order.
            EXPECT_EQ(code.payload, FormatUpnQrPayload(ImportedUpnQrOrder(order))) << c.name;
        }
    }
}

TEST(ImportedOrderCode, CharacterOutsideTheCodeRaises)
{
    ImportTemplate mapping = CompleteMapping();
    *mapping.Text("edtNamen") = QStringLiteral("Plačilo €");
    // A character the code cannot hold raises EUpnQrCharacter instead of yielding an order without
    // a code.
    EXPECT_THROW(RenderImportedUpnQr(Built(mapping)), EUpnQrCharacter);
}

} // namespace
