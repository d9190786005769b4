// The store sequence on the current order of dbform->Obrazci: what it writes into QRCODE_STR and
// QRCODE_IMG, through the database and back.

#include "common/upnqrstore.h"

#include "CompleteOrder.h"
#include "PayloadText.h"
#include "QrDecode.h"
#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "common/upnqr.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh TestDatabase and an unposted row of the orders dataset with every column
// of kCompleteOrder filled in, so a test changes only the columns it is about.
class StoreUpnQrCodeTest : public ::testing::Test
{
protected:
    // gtest builds the fixture, and m_db with it, before SetUp runs, so the database already
    // exists when Obrazci is opened here.
    void SetUp() override
    {
        dbform->Obrazci->open();
        dbform->Obrazci->append();
        for (const auto& c : kCompleteOrder)
            field(c.column).setValue(c.value);
    }
    void TearDown() override
    {
        // Most tests end with the row still in Insert, and cancelling drops it before close.
        if (dbform->Obrazci->editing())
            dbform->Obrazci->cancel();
        dbform->Obrazci->close();
    }

    static db::Field& field(const char* name) { return dbform->Obrazci->fieldByName(QLatin1String(name)); }
    static QString payload() { return field("QRCODE_STR").asString(); }
    static QByteArray symbol() { return field("QRCODE_IMG").asBytes(); }

    // An order without a code has an empty QRCODE_STR that is not null, and a null QRCODE_IMG.
    void expectNoQrCode(const std::string& what)
    {
        EXPECT_TRUE(payload().isEmpty()) << what;
        EXPECT_FALSE(field("QRCODE_STR").isNull()) << what << ": QRCODE_STR is the empty text";
        EXPECT_TRUE(field("QRCODE_IMG").isNull()) << what;
    }

    TestDatabase m_db;
};

TEST_F(StoreUpnQrCodeTest, CompleteOrderGetsPayloadAndSymbolThatDecodeBack)
{
    ASSERT_TRUE(IsUpnQrComplete());
    EXPECT_EQ(BuildUpnQrPayload(), kCompletePayload);
    StoreUpnQrCode();
    EXPECT_EQ(payload(), kCompletePayload);
    EXPECT_EQ(dbform->Obrazci->state(), db::DataSet::State::Insert); // nothing is posted

    // Through the database and back, as the reports read it.
    dbform->Obrazci->post();
    // The key is read after post so the row can be found again once the dataset is closed and
    // reopened, which makes the checks below read what the database stored.
    const QVariant id = field("ID").value();
    dbform->Obrazci->close();
    dbform->Obrazci->open();
    ASSERT_TRUE(dbform->Obrazci->locate("ID", id));
    EXPECT_EQ(payload(), kCompletePayload);
    const QByteArray bmp = symbol();
    // BMP data begins with the two bytes "BM".
    ASSERT_TRUE(bmp.startsWith("BM"));

    // Two decoders read the same symbol: the raw bytes it carries must equal latin2 of the
    // payload, and zbarimg's output must equal the payload's UTF-8.
    EXPECT_EQ(decodeQrSymbol(bmp, "ZXingReader", {"-bytes"}), latin2(kCompletePayload));
    EXPECT_EQ(decodeQrSymbol(bmp, "zbarimg", {"--raw", "-q", "-Sbinary"}), kCompletePayload.toUtf8());

    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
    // A QR symbol of version v is 17 + 4 v modules a side, so 77 modules is version 15.
    EXPECT_EQ(image.width(), 77 * 2); // 77 modules of two pixels at scale 1
    EXPECT_EQ(image.height(), 77 * 2);
}

TEST_F(StoreUpnQrCodeTest, EveryRequiredColumnMustHaveText)
{
    // Each column is taken out alone and restored at the end of the pass, so exactly one column is
    // missing whenever IsUpnQrComplete is asked.
    for (const auto& c : kCompleteOrder) {
        field(c.column).clear();
        EXPECT_FALSE(IsUpnQrComplete()) << c.column << " null";
        // For text columns the empty text counts as missing while two blanks count as present, so
        // the check does not trim.
        if (c.value.typeId() == QMetaType::QString) {
            field(c.column).setValue(QString(""));
            EXPECT_FALSE(IsUpnQrComplete()) << c.column << " empty";
            field(c.column).setValue(QString("  "));
            EXPECT_TRUE(IsUpnQrComplete()) << c.column << " blanks";
        }
        field(c.column).setValue(c.value);
    }
    // Presence means not null, so a zero amount still passes.
    field("ZNESEK").setValue(0.0);
    EXPECT_TRUE(IsUpnQrComplete()) << "an amount of 0 is present";
}

TEST_F(StoreUpnQrCodeTest, IncompleteOrderLosesItsCode)
{
    // The first store on the complete order gives a symbol, so the test can see the second store
    // take it away.
    StoreUpnQrCode();
    ASSERT_FALSE(field("QRCODE_IMG").isNull());
    field("PREJEMNIK_DRZAVA").clear(); // not in the payload, but required
    // The second store writes the empty payload and a null symbol and does not keep the earlier
    // ones.
    StoreUpnQrCode();
    expectNoQrCode("without PREJEMNIK_DRZAVA");
}

TEST_F(StoreUpnQrCodeTest, AmountTheFieldCannotHoldGetsNoCode)
{
    const struct
    {
        double amount;
        const char* line9; // empty: no code
    } cases[] = {
        {0, "00000000000"}, {0.07, "00000000007"}, {999999999.99, "99999999999"}, {-0.01, ""},
        {-5, ""},           {1000000000, ""},
    };
    for (const auto& c : cases) {
        field("ZNESEK").setValue(c.amount);
        StoreUpnQrCode();
        const std::string what = "amount " + std::to_string(c.amount);
        // An empty expected line marks the cases that get no code.
        if (*c.line9 == 0) {
            expectNoQrCode(what);
        } else {
            EXPECT_EQ(payload().split(u'\n').value(8), c.line9) << what;
            EXPECT_FALSE(field("QRCODE_IMG").isNull()) << what;
        }
    }
}

// An amount of more decimals is whole cents as soon as the order holds it, so that the stored amount,
// the printed one and the code's agree.
TEST_F(StoreUpnQrCodeTest, AmountOfMoreDecimalsIsStoredAsTheCentsOfItsCode)
{
    // Rounding goes by the decimal digits: 1.005 gives 101 cents although the nearest double lies
    // just below 1.005, and 8.994999 gives 899, not 900, so it does not round in two steps.
    const struct
    {
        double typed;
        const char* line9;
        double stored;
    } cases[] = {
        {1.005, "00000000101", 1.01},        {2.675, "00000000268", 2.68},    {0.125, "00000000013", 0.13},
        {1234.5649, "00000123456", 1234.56}, {8.994999, "00000000899", 8.99},
    };
    for (const auto& c : cases) {
        // The first pass finds the row still in Insert from SetUp, and later passes find it in
        // Browse after the reopen, so it must be put into Edit.
        if (!dbform->Obrazci->editing())
            dbform->Obrazci->edit();
        field("ZNESEK").setValue(c.typed);
        StoreUpnQrCode();
        dbform->Obrazci->post();
        const QVariant id = field("ID").value();
        dbform->Obrazci->close();
        dbform->Obrazci->open();
        ASSERT_TRUE(dbform->Obrazci->locate("ID", id));
        // Both the payload and ZNESEK come back from the database, so the stored amount and the
        // cents in the code must agree.
        EXPECT_EQ(payload().split(u'\n').value(8), c.line9) << c.typed;
        EXPECT_EQ(field("ZNESEK").asFloat(), c.stored) << c.typed;
    }
}

TEST_F(StoreUpnQrCodeTest, StoringAgainGivesTheSameBytes)
{
    StoreUpnQrCode();
    const QString firstPayload = payload();
    const QByteArray firstSymbol = symbol();
    // The image is cleared before the second store, so equal bytes show that the symbol is built
    // again the same way and not kept.
    field("QRCODE_IMG").clear();
    StoreUpnQrCode();
    EXPECT_EQ(payload(), firstPayload);
    EXPECT_EQ(symbol(), firstSymbol);
}

TEST_F(StoreUpnQrCodeTest, CharacterOutsideTheSymbolsSetRaisesAndLeavesBothColumns)
{
    StoreUpnQrCode();
    const QString storedPayload = payload();
    const QByteArray storedSymbol = symbol();

    // € lies outside the set the symbol can carry, while č lies inside it.
    field("NAMEN").setValue(QString::fromUtf8("Račun v €"));
    try {
        StoreUpnQrCode();
        ADD_FAILURE() << "no error";
    } catch (const EUpnQrCharacter& e) {
        EXPECT_STREQ(e.what(), "Znaka \"€\" v polju \"Namen\" ni mogoče zapisati v kodo UPN QR.");
        EXPECT_EQ(e.line(), 13);
    }
    // A store that raises leaves both columns as the previous store wrote them.
    EXPECT_EQ(payload(), storedPayload);
    EXPECT_EQ(symbol(), storedSymbol);
}

TEST_F(StoreUpnQrCodeTest, TextsAtTheFullWidthOfTheirColumnsFitTheSymbol)
{
    // Every text fills its column's width with letters outside ASCII, so the symbol must hold the
    // longest payload these columns allow.
    for (const char* name : {"PLACNIK_NAZIV", "PLACNIK_NASLOV", "PLACNIK_KRAJ", "PREJEMNIK_NAZIV",
                             "PREJEMNIK_NASLOV", "PREJEMNIK_KRAJ"})
        field(name).setValue(QString(33, u'Ž'));
    for (const char* name : {"PLACNIK_POSTNA", "PREJEMNIK_POSTNA", "NAMEN_KODA"})
        field(name).setValue(QString(20, u'9'));
    field("NAMEN").setValue(QString(42, u'š'));
    field("PREJEMNIK_IBAN").setValue(QString(42, u'1'));
    field("PREJEMNIK_REFERENCA_MODEL").setValue("RF18");
    field("PREJEMNIK_REFERENCA").setValue(QString(22, u'1'));
    field("ZNESEK").setValue(999999999.99);
    StoreUpnQrCode();
    const QString stored = payload();
    EXPECT_EQ(stored.size(), 353); // every field at the standard's width
    // Only zbarimg is asked here, and its output is compared with the UTF-8 of what was stored.
    EXPECT_EQ(decodeQrSymbol(symbol(), "zbarimg", {"--raw", "-q", "-Sbinary"}), stored.toUtf8());
}

TEST_F(StoreUpnQrCodeTest, ModelSI99WithoutReferenceGetsItsCode)
{
    const struct
    {
        const char* model;
        QVariant reference;
        const char* line16; // empty: no code
    } cases[] = {
        {"SI99", QVariant(), "SI99"}, {"SI99", QString(""), "SI99"}, {"SI 99", QVariant(), "SI99"},
        {"SI12", QVariant(), ""},     {"SI12", QString(""), ""},     {"", QVariant(), ""},
    };
    for (const auto& c : cases) {
        field("PREJEMNIK_REFERENCA_MODEL").setValue(c.model);
        field("PREJEMNIK_REFERENCA").setValue(c.reference);
        StoreUpnQrCode();
        // The label tells the cases apart by model and by whether the reference was null or empty.
        const std::string what = std::string(c.model) + (c.reference.isNull() ? " null" : " empty");
        if (*c.line16 == 0) {
            expectNoQrCode(what);
            continue;
        }
        EXPECT_EQ(payload().split(u'\n').value(15), c.line16) << what;
        EXPECT_EQ(decodeQrSymbol(symbol(), "zbarimg", {"--raw", "-q", "-Sbinary"}), payload().toUtf8())
            << what;
    }
}

} // namespace
