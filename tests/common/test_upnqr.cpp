/*
 * Tests the UPN QR functions, starting with FormatUpnQrPayload, which turns a UpnQrOrder into
 * twenty LF-ended lines whose last is a three-digit control sum. Whole payloads are compared with
 * expected texts, including two worked examples. Field checks take the ordinary order, apply one
 * change through a LineCase and inspect one line. Most of these payloads are then rendered by
 * RenderUpnQrSymbol and read back by two external decoders. CheckUpnQrCharacters,
 * FormatAmountDigits and FitsUpnQrAmount are checked on their character, rounding and range rules,
 * and the rendered bitmap on its size in modules and on the errors it raises.
 */
#include "common/upnqr.h"

#include "LocaleScope.h"
#include "PayloadText.h"
#include "QrDecode.h"

#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// An ordinary order and its payload: lines 1 to 19 come to 152 characters.
UpnQrOrder ordinaryOrder()
{
    UpnQrOrder o;
    o.payerName = "Janez Novak";
    // Street, purpose and recipient name use letters outside ASCII, so the payload and its sum are
    // checked on more than plain ASCII text.
    o.payerStreet = QString::fromUtf8("Šubičeva 1");
    o.payerPostCode = "1000";
    o.payerPlace = "Ljubljana";
    o.amount = 1234.5;
    o.purposeCode = "OTHR";
    o.purpose = QString::fromUtf8("Plačilo računa 7");
    o.deadline = QDate(2024, 3, 1);
    o.recipientIban = "SI56 1910 0000 0123 438";
    o.recipientModel = "SI12";
    o.recipientReference = "123455";
    o.recipientName = QString::fromUtf8("Žaga");
    o.recipientStreet = "Cesta 2";
    o.recipientPostCode = "2000";
    o.recipientPlace = "Maribor";
    return o;
}

const QString kOrdinaryPayload = lines({"UPNQR",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "Janez Novak",
                                        "Šubičeva 1",
                                        "1000 Ljubljana",
                                        "00000123450",
                                        "",
                                        "",
                                        "OTHR",
                                        "Plačilo računa 7",
                                        "01.03.2024",
                                        "SI56191000000123438",
                                        "SI12123455",
                                        "Žaga",
                                        "Cesta 2",
                                        "2000 Maribor",
                                        "152"});

// An order of one-letter texts: lines 1 to 19 come to 87 characters.
UpnQrOrder shortOrder()
{
    UpnQrOrder o;
    o.payerName = "A";
    o.payerStreet = "B";
    o.payerPostCode = "1";
    o.payerPlace = "C";
    o.amount = 5;
    o.purposeCode = "OTHR";
    o.purpose = "Dar";
    o.deadline = QDate(2024, 3, 1);
    o.recipientIban = "SI56191000000123438";
    o.recipientModel = "SI99";
    o.recipientName = "Eva";
    o.recipientStreet = "F";
    o.recipientPostCode = "2";
    o.recipientPlace = "G";
    return o;
}

TEST(FormatUpnQrPayload, TwentyLinesWithControlSum)
{
    const QString payload = FormatUpnQrPayload(ordinaryOrder());
    EXPECT_EQ(payload, kOrdinaryPayload);
    // One LF ends each of the twenty lines, the last included, and no CR appears anywhere.
    EXPECT_EQ(payload.count(u'\n'), 20);
    EXPECT_FALSE(payload.contains(u'\r'));
}

TEST(FormatUpnQrPayload, ControlSumHasThreeDigits)
{
    EXPECT_EQ(FormatUpnQrPayload(shortOrder()), lines({"UPNQR", "",           "",
                                                       "",      "",           "A",
                                                       "B",     "1 C",        "00000000500",
                                                       "",      "",           "OTHR",
                                                       "Dar",   "01.03.2024", "SI56191000000123438",
                                                       "SI99",  "Eva",        "F",
                                                       "2 G",   "087"}));

    // Characters are counted, not UTF-16 units: one emoji counts once.
    UpnQrOrder o = shortOrder();
    // The emoji takes two UTF-16 units but counts as one character, so "E😀a" is as long as "Eva"
    // and the sum stays 087.
    o.recipientName = QString::fromUtf8("E\U0001F600a");
    EXPECT_TRUE(FormatUpnQrPayload(o).endsWith("\n087\n"));
}

// One field of the ordinary order changed, and the text the payload's line of that field should hold.
struct LineCase
{
    const char* what;
    // Applied to a fresh ordinaryOrder. A lambda without captures converts to this function
    // pointer.
    void (*change)(UpnQrOrder&);
    int line; // 1-based
    const char* expected;
};

// The payload of the ordinary order with the case's change, its line checked; nothing when the
// payload does not have its 20 lines.
QString payloadWith(const LineCase& c)
{
    UpnQrOrder o = ordinaryOrder();
    c.change(o);
    const QString payload = FormatUpnQrPayload(o);
    const QStringList payloadLines = payload.split(u'\n');
    // Twenty lines split into 21 pieces, the last piece empty. An empty return tells the caller to
    // skip its further checks.
    EXPECT_EQ(payloadLines.size(), 21) << c.what; // the last LF leaves an empty piece
    if (payloadLines.size() != 21)
        return {};
    EXPECT_EQ(payloadLines[c.line - 1], QString::fromUtf8(c.expected)) << c.what;
    return payload;
}

TEST(FormatUpnQrPayload, FieldsAsStoredWithoutOuterBlanks)
{
    const LineCase cases[] = {
        {"a field of blanks is empty", [](UpnQrOrder& o) { o.payerName = "  "; }, 6, ""},
        {"outer blanks go, inner ones stay", [](UpnQrOrder& o) { o.purpose = " Račun-1  a "; }, 13,
         "Račun-1  a"},
        {"post code and a place of blanks", [](UpnQrOrder& o) { o.payerPlace = " "; }, 8, "1000"},
        {"no post code", [](UpnQrOrder& o) { o.payerPostCode.clear(); }, 8, "Ljubljana"},
        {"neither post code nor place",
         [](UpnQrOrder& o) {
             o.recipientPostCode.clear();
             o.recipientPlace.clear();
         },
         19, ""},
        {"blanks around post code and place",
         [](UpnQrOrder& o) {
             o.recipientPostCode = " 2000 ";
             o.recipientPlace = "  Maribor ";
         },
         19, "2000 Maribor"},
        {"IBAN without blanks and dashes", [](UpnQrOrder& o) { o.recipientIban = "SI56 1234-5678 9012 345"; },
         15, "SI56123456789012345"},
        {"model and reference joined",
         [](UpnQrOrder& o) {
             o.recipientModel = "SI12";
             o.recipientReference = "1234 5";
         },
         16, "SI1212345"},
        {"blanks of model and reference go, the dashes between the parts stay",
         [](UpnQrOrder& o) {
             o.recipientModel = "S I08";
             o.recipientReference = "1236-17- 345679 ";
         },
         16, "SI081236-17-345679"},
        {"model SI99 without a reference",
         [](UpnQrOrder& o) {
             o.recipientModel = "SI99";
             o.recipientReference.clear();
         },
         16, "SI99"},
        {"deadline", [](UpnQrOrder& o) { o.deadline = QDate(2024, 12, 31); }, 14, "31.12.2024"},
        {"early year", [](UpnQrOrder& o) { o.deadline = QDate(999, 1, 2); }, 14, "02.01.0999"},
        {"amount of nothing", [](UpnQrOrder& o) { o.amount = 0; }, 9, "00000000000"},
    };
    for (const LineCase& c : cases) {
        // the control sum counts the fields as written
        const QString payload = payloadWith(c);
        EXPECT_EQ(payload.section(u'\n', 19, 19).toInt(), payload.left(payload.size() - 4).size()) << c.what;
    }
}

// Every payload a test makes here is also rendered and read back by two independent decoders.
void expectDecodesBack(const QString& payload, const std::string& what)
{
    // ZXingReader with -bytes yields the stored bytes, expected to equal latin2 of the payload;
    // zbarimg in binary mode is expected to print the payload as UTF-8.
    const QByteArray bmp = RenderUpnQrSymbol(payload);
    EXPECT_EQ(decodeQrSymbol(bmp, "ZXingReader", {"-bytes"}), latin2(payload)) << what;
    EXPECT_EQ(decodeQrSymbol(bmp, "zbarimg", {"--raw", "-q", "-Sbinary"}), payload.toUtf8()) << what;
}

// The worked examples of the UPN QR standard and of the banks' instructions to programmers, with
// their control sums.
TEST(FormatUpnQrPayload, WorkedExamplesOfTheStandard)
{
    const struct
    {
        // Filled by aggregate initialisation in the order of UpnQrOrder's members, ending with the
        // recipient country, which no payload line shows.
        UpnQrOrder order;
        QString payload;
    } cases[] = {
        {{"Janez Novak", "Dunajska 1", "1000", "Ljubljana", 81.05, "RENT",
          QString::fromUtf8("Plačilo najemnine 10/2016"), QDate(2016, 11, 15), "SI56 0510 0801 0486 080",
          "RF45", "SBO2010", "Novo podjetje d.o.o.", "Lepa cesta 15", "3698",
          QString::fromUtf8("Loški Potok"), "Slovenija"},
         lines({"UPNQR",
                "",
                "",
                "",
                "",
                "Janez Novak",
                "Dunajska 1",
                "1000 Ljubljana",
                "00000008105",
                "",
                "",
                "RENT",
                "Plačilo najemnine 10/2016",
                "15.11.2016",
                "SI56051008010486080",
                "RF45SBO2010",
                "Novo podjetje d.o.o.",
                "Lepa cesta 15",
                "3698 Loški Potok",
                "188"})},
        {{"Janez Novak", "Dunajska ulica 1", "1000", "Ljubljana", 81.05, "RENT",
          "Placilo najemnine za marec 2017", QDate(2017, 4, 1), "SI56020170014356205", "SI12",
          "1234567890120", "RentaCar d.o.o.", "Pohorska ulica 22", "2000", "Maribor", "Slovenija"},
         lines({"UPNQR",
                "",
                "",
                "",
                "",
                "Janez Novak",
                "Dunajska ulica 1",
                "1000 Ljubljana",
                "00000008105",
                "",
                "",
                "RENT",
                "Placilo najemnine za marec 2017",
                "01.04.2017",
                "SI56020170014356205",
                "SI121234567890120",
                "RentaCar d.o.o.",
                "Pohorska ulica 22",
                "2000 Maribor",
                "201"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatUpnQrPayload(c.order), c.payload);
        // Section 5, the payer name line, labels failures of the round trip.
        expectDecodesBack(c.payload, c.payload.section(u'\n', 5, 5).toStdString());
    }
}

TEST(FormatUpnQrPayload, FieldsCutToTheStandardWidthsAndLineBreaksBecomeBlanks)
{
    // The expected texts show the cut widths: 33 for names, streets and the joined post code and
    // place, 4 for the purpose code, 42 for the purpose, 34 for the IBAN after its blanks go, and
    // 26 for model plus reference. The post code stays whole and the place is cut, so 2235, a
    // blank and 28 letters make 33. Each CR LF pair, and each lone CR or LF, becomes one blank
    // before the cut, so "Ime" and a blank take 4 of the 33 places.
    const LineCase cases[] = {
        {"payer name", [](UpnQrOrder& o) { o.payerName = QString(40, u'Č'); }, 6,
         "ČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČČ"},
        {"payer street", [](UpnQrOrder& o) { o.payerStreet = QString(34, u's'); }, 7,
         "sssssssssssssssssssssssssssssssss"},
        {"a shipped post office",
         [](UpnQrOrder& o) {
             o.payerPostCode = "2235";
             o.payerPlace = "Sv. Trojica v Slovenskih goricah";
         },
         8, "2235 Sv. Trojica v Slovenskih gor"},
        {"purpose code", [](UpnQrOrder& o) { o.purposeCode = "OTHRX"; }, 12, "OTHR"},
        {"purpose", [](UpnQrOrder& o) { o.purpose = QString(43, u'n'); }, 13,
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
        {"IBAN after its blanks are gone",
         [](UpnQrOrder& o) { o.recipientIban = "SI56 " + QString(31, u'1'); }, 15,
         "SI56111111111111111111111111111111"},
        {"IBAN of 35", [](UpnQrOrder& o) { o.recipientIban = QString(35, u'2'); }, 15,
         "2222222222222222222222222222222222"},
        {"model with reference",
         [](UpnQrOrder& o) {
             o.recipientModel = "RF18";
             o.recipientReference = "12345678901234567890-12";
         },
         16, "RF1812345678901234567890-1"},
        {"recipient name", [](UpnQrOrder& o) { o.recipientName = QString(33, u'r') + "!"; }, 17,
         "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr"},
        {"recipient street", [](UpnQrOrder& o) { o.recipientStreet = QString(50, u'u'); }, 18,
         "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"},
        {"recipient place", [](UpnQrOrder& o) { o.recipientPlace = QString(30, u'p'); }, 19,
         "2000 pppppppppppppppppppppppppppp"},
        {"CR LF", [](UpnQrOrder& o) { o.payerStreet = "Cesta 1\r\nvhod B"; }, 7, "Cesta 1 vhod B"},
        {"CR and LF alone", [](UpnQrOrder& o) { o.purpose = "a\rb\nc\n\nd"; }, 13, "a b c  d"},
        {"a break before the cut", [](UpnQrOrder& o) { o.recipientName = "Ime\r\n" + QString(40, u'z'); }, 17,
         "Ime zzzzzzzzzzzzzzzzzzzzzzzzzzzzz"},
    };
    for (const LineCase& c : cases) {
        const QString payload = payloadWith(c);
        // A payload without its twenty lines has already failed inside payloadWith.
        if (payload.isEmpty())
            continue;
        QString counted = payload.left(payload.size() - 4);
        // The sum is written with exactly three digits, zero-padded on the left.
        EXPECT_EQ(payload.section(u'\n', 19, 19), QString::number(counted.size()).rightJustified(3, u'0'))
            << c.what;
        expectDecodesBack(payload, c.what);
    }
}

TEST(CheckUpnQrCharacters, NamesTheCharacterAndTheField)
{
    // An order whose fields all fit throws nothing. Otherwise EUpnQrCharacter names the character
    // and the field, giving a control character as its U+ code point. Post code and place share
    // one message that names both fields. ISO 8859-2 letters pass, and a character beyond a
    // field's 33-place cut is not reported.
    const struct
    {
        const char* what;
        void (*change)(UpnQrOrder&);
        const char* message; // empty: every character fits
    } cases[] = {
        {"euro sign", [](UpnQrOrder& o) { o.purpose = "Račun v €"; },
         "Znaka \"€\" v polju \"Namen\" ni mogoče zapisati v kodo UPN QR."},
        {"en dash", [](UpnQrOrder& o) { o.payerName = "Novak – Kovač"; },
         "Znaka \"–\" v polju \"Ime plačnika\" ni mogoče zapisati v kodo UPN QR."},
        {"quotation marks", [](UpnQrOrder& o) { o.recipientStreet = "„Pri Lipi“ 3"; },
         "Znaka \"„\" v polju \"Naslov prejemnika\" ni mogoče zapisati v kodo UPN QR."},
        {"emoji", [](UpnQrOrder& o) { o.recipientPlace = "Maribor 😀"; },
         "Znaka \"😀\" v poljih \"Poštna št. prejemnika\" in \"Kraj prejemnika\" ni mogoče zapisati v kodo "
         "UPN QR."},
        {"a control character of the range ISO 8859-2 leaves out",
         [](UpnQrOrder& o) { o.payerName = "Ana\u0088"; },
         "Znaka \"U+0088\" v polju \"Ime plačnika\" ni mogoče zapisati v kodo UPN QR."},
        {"letters of ISO 8859-2", [](UpnQrOrder& o) { o.payerName = "ČŠŽčšž ĆćĐđ Ää ßü"; }, ""},
        {"beyond the cut", [](UpnQrOrder& o) { o.payerStreet = QString(33, u'a') + "€"; }, ""},
    };
    for (const auto& c : cases) {
        UpnQrOrder o = ordinaryOrder();
        c.change(o);
        try {
            CheckUpnQrCharacters(o);
            // Reached only when nothing was thrown, so a case that expects a message fails here.
            EXPECT_STREQ(c.message, "") << c.what << ": no error";
        } catch (const EUpnQrCharacter& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(FormatAmountDigits, WholeCentsToElevenDigitsUnderEveryLocale)
{
    // Amounts are rounded to whole cents, half away from zero, on the decimal form rather than the
    // stored double, so 1.005 gives 101 cents. Digits are padded to eleven and never cut, so 1e9
    // gives twelve. A negative amount keeps its minus inside the padding (-5 gives 0000000-500),
    // and one that rounds to zero shows no sign.
    const struct
    {
        double amount;
        const char* digits;
    } cases[] = {
        {1234.5, "00000123450"},       {0.07, "00000000007"},           {0, "00000000000"},
        {0.125, "00000000013"}, // half a cent goes away from zero
        {1.005, "00000000101"}, // the double lies just below 1.005: rounded on the decimal form
        {2.675, "00000000268"}, // stored as 2.67499999…, still 267.5 cents
        {999999999.99, "99999999999"}, {1000000000.00, "100000000000"}, {12345678901.23, "1234567890123"},
        {-0.001, "00000000000"}, // no "-0"
        {-5, "0000000-500"},           {-0.125, "00000000-13"},
    };
    const QLocale locales[] = {QLocale(QLocale::Slovenian, QLocale::Slovenia),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Switzerland), QLocale::c()};
    // Each locale must give the same digits, so the formatting does not depend on the locale's
    // separators.
    for (const QLocale& locale : locales) {
        LocaleScope scope(locale);
        for (const auto& c : cases)
            EXPECT_EQ(FormatAmountDigits(c.amount), c.digits)
                << c.amount << " under " << locale.name().toStdString();
    }
}

TEST(FormatAmountDigits, EveryHalfCentUpToTwoThousandRoundsUp)
{
    // 0.005, 0.015, ... 1999.995 as they are typed: each is half a cent above i cents.
    int wrong = 0;
    for (int i = 0; i < 200'000; ++i) {
        // For i = 123 the typed text is "1.235", which must give 124 cents, 00000000124. Every
        // miss is counted, but only the first five are reported.
        const QString typed = QString::asprintf("%d.%02d5", i / 100, i % 100);
        const QString expected = QString::number(i + 1).rightJustified(11, u'0');
        if (FormatAmountDigits(typed.toDouble()) != expected && ++wrong <= 5)
            ADD_FAILURE() << typed.toStdString() << " gives "
                          << FormatAmountDigits(typed.toDouble()).toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(FitsUpnQrAmount, ZeroToJustUnderOneBillion)
{
    // An amount fits when its rounded cents lie in 0 to 99999999999. So 999999999.994 fits but
    // 999999999.995 rounds to 100000000000 and does not. A tiny negative that rounds to 0 fits,
    // while NaN and infinity never do.
    const struct
    {
        double amount;
        bool fits;
    } cases[] = {
        {0, true},
        {0.01, true},
        {999999999.99, true},
        {999999999.994, true}, // still 99999999999 cents
        {999999999.995, false},
        {1000000000, false},
        {-0.01, false},
        {-1e-9, true}, // rounds to 0 cents
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsUpnQrAmount(c.amount), c.fits) << c.amount;
}

TEST(RenderUpnQrSymbol, BmpOfVersion15)
{
    const QByteArray bmp = RenderUpnQrSymbol(kOrdinaryPayload);
    ASSERT_TRUE(bmp.startsWith("BM"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
    EXPECT_EQ(image.width(), image.height());

    // The top-left finder pattern is 7 modules wide: its first row gives the pixels per module.
    int finder = 0;
    // Counts the dark pixels along the top row from the corner. The dark corner pixel checked
    // below shows that no light margin surrounds the symbol.
    while (finder < image.width() && qGray(image.pixel(finder, 0)) < 128)
        ++finder;
    ASSERT_GT(finder, 0);
    ASSERT_EQ(finder % 7, 0);
    // A version 15 symbol is 17 + 4 × 15 = 77 modules wide, so the width divided by the pixels per
    // module must be 77.
    EXPECT_EQ(image.width() / (finder / 7), 77);
    EXPECT_EQ(qGray(image.pixel(0, 0)), 0);
    // The pixel just past the run is light, which confirms the run ended at the finder pattern's
    // edge.
    EXPECT_EQ(qGray(image.pixel(finder, 0)), 255);
}

TEST(RenderUpnQrSymbol, RefusedPayloadCarriesZintsMessage)
{
    const struct
    {
        QString payload;
        const char* message;
    } cases[] = {
        {QString::fromUtf8("UPNQR\nCena v €\n"), "Invalid character"},
        {QString(500, u'a'), "Input too long"},
        {QString(), "No input data"},
    };
    // Each payload must throw EBarcodeError whose text contains the rendering library's message.
    // The three cases are a character the symbol cannot hold, too much data and no data.
    for (const auto& c : cases) {
        try {
            RenderUpnQrSymbol(c.payload);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const EBarcodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
