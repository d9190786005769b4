// The import from the previous version's database, driven through its form against a Firebird server
// of the test's own that holds an old database, into a fresh test database.

#include "previous/uvozi.h"

#include "CompleteOrder.h"
#include "PayloadText.h"
#include "QrDecode.h"
#include "TestFirebirdServer.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/clock.h"
#include "platform/db/Query.h"
#include "platform/ui/FileDialog.h"
#include "previous/previousimport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The tables of the previous version, with old keys that run backwards (they are not taken over).
const QStringList kOldSchema = {
    "CREATE TABLE DRZAVE (ID INTEGER, Naziv VARCHAR(60), Koda2 VARCHAR(2), Koda3 VARCHAR(3), KodaST "
    "VARCHAR(3))",
    "CREATE TABLE POSTE (ID INTEGER, Drzava VARCHAR(2), Postna VARCHAR(10), Kraj VARCHAR(40))",
    "CREATE TABLE NAMENI (ID INTEGER, Tekst VARCHAR(300))",
    "CREATE TABLE KODA_NAMENA (ID INTEGER, Koda VARCHAR(4), Naziv VARCHAR(60), Opis VARCHAR(500))",
    "CREATE TABLE PARTNERJI (ID INTEGER, Naziv VARCHAR(33), Naslov VARCHAR(33), Postna VARCHAR(10), "
    "Kraj VARCHAR(33), Drzava VARCHAR(2), Racun VARCHAR(40), Opomba VARCHAR(200), Swift VARCHAR(11), "
    "Sklic VARCHAR(30))",
    // Two flags as numbers and two as truth values, as old files have them either way.
    "CREATE TABLE OBRAZCI (ID INTEGER, Polog SMALLINT, Dvig SMALLINT, Izjava BOOLEAN, Nujno BOOLEAN, "
    "Znesek DOUBLE PRECISION, Namen_koda VARCHAR(4), Namen VARCHAR(42), Datum_placila TIMESTAMP, "
    "Prejemnik_bic VARCHAR(11), Prejemnik_iban VARCHAR(34), Prejemnik_naziv VARCHAR(33), "
    "Prejemnik_naslov VARCHAR(33), Prejemnik_postna VARCHAR(10), Prejemnik_kraj VARCHAR(33), "
    "Prejemnik_drzava VARCHAR(40), Prejemnik_referenca_model VARCHAR(4), Prejemnik_referenca VARCHAR(22), "
    "Placnik_iban VARCHAR(34), Placnik_naziv VARCHAR(33), Placnik_naslov VARCHAR(33), "
    "Placnik_postna VARCHAR(10), Placnik_kraj VARCHAR(33), Placnik_referenca_model VARCHAR(4), "
    "Placnik_referenca VARCHAR(22))",
};

const QStringList kOldRows = {
    "INSERT INTO DRZAVE VALUES (30, 'Slovenija', 'SI', 'EUR', '705')",
    "INSERT INTO DRZAVE VALUES (20, 'Hrvaška', 'HR', 'EUR', '191')",
    "INSERT INTO DRZAVE VALUES (10, 'Črna gora', 'ME', 'EUR', NULL)",
    "INSERT INTO POSTE VALUES (9, 'SI', '3325', 'Šoštanj')",
    "INSERT INTO POSTE VALUES (8, 'SI', '1000', 'Ljubljana')",
    "INSERT INTO NAMENI VALUES (5, 'Plačilo računa za čiščenje')",
    "INSERT INTO NAMENI VALUES (4, 'Članarina društva')",
    "INSERT INTO KODA_NAMENA VALUES (7, 'GDSV', 'Nakup blaga', 'Plačilo blaga in storitev')",
    "INSERT INTO KODA_NAMENA VALUES (6, 'SALA', 'Plača', NULL)",
    // Accounts: with blanks, with dashes, 18 characters, a 22-character German one, none. References:
    // model, blank and reference; five characters; a model alone; empty; none; blanks around.
    "INSERT INTO PARTNERJI VALUES (15, 'Čevljarstvo Šoštanj', 'Žalska cesta 3', '3325', 'Šoštanj', 'SI', "
    "'SI56 1910 0000 0123 438', 'Stalni kupec', 'LJBASI2X', 'SI12 123455')",
    "INSERT INTO PARTNERJI VALUES (14, 'Žiga Žnidaršič', 'Ulica 1', '1000', 'Ljubljana', 'SI', "
    "'si56-1910-0000-0123-438', NULL, NULL, 'SI001')",
    "INSERT INTO PARTNERJI VALUES (13, 'Ana Novak', NULL, NULL, NULL, 'SI', 'SI5619100000123438', NULL, "
    "NULL, "
    "'SI99')",
    "INSERT INTO PARTNERJI VALUES (12, 'Društvo Kras', NULL, NULL, NULL, 'DE', 'DE89370400440532013000', "
    "NULL, "
    "NULL, '')",
    "INSERT INTO PARTNERJI VALUES (11, 'Brez računa', NULL, NULL, NULL, 'SI', NULL, NULL, NULL, NULL)",
    "INSERT INTO PARTNERJI VALUES (10, 'Zadnji', NULL, NULL, NULL, 'SI', '', NULL, NULL, 'RF18  539007547034 "
    "')",
    // A complete order, one without the recipient's country, one with nothing but a payer.
    "INSERT INTO OBRAZCI VALUES (3, 1, 0, TRUE, FALSE, 1234.5, 'GDSV', 'Plačilo za čevlje, šal in žlico', "
    "'2024-03-01 10:30:00', 'LJBASI2X', 'SI56 1910 0000 0123 438', 'Čevljarstvo Šoštanj', 'Žalska cesta 3', "
    "'3325', 'Šoštanj', 'Slovenija', 'SI12', '123455', 'si56 0201 0001 2345 678', 'Čedomir Šuštar "
    "Žnidaršič', "
    "'Ulica škofa Žiže 5', '1000', 'Ljubljana', 'SI00', '12-34')",
    "INSERT INTO OBRAZCI VALUES (2, 2, NULL, NULL, TRUE, 10, 'OTHR', 'Darilo', '2024-12-24 00:00:00', NULL, "
    "'SI56 1910 0000 0123 438', 'Prejemnik', 'Cesta 1', '1000', 'Ljubljana', NULL, 'SI00', '1', NULL, "
    "'Plačnik', 'Pot 2', '2000', 'Maribor', NULL, NULL)",
    "INSERT INTO OBRAZCI (ID, Placnik_naziv) VALUES (1, 'Samo plačnik')",
};

const QString kQuestion = QStringLiteral("Ali res želite izbrisati podatke pred uvozom?");
const QString kDone = QStringLiteral("Uvoz je uspešno zaključen!");

class UvoziTest : public WindowTest
{
protected:
    static void SetUpTestSuite()
    {
        server = new TestFirebirdServer;
        oldDatabase = server->databasePath(QStringLiteral("STARA.GDB"));
        server->createDatabase(oldDatabase, kOldSchema + kOldRows);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        // The program's server, user and password, on the test server's port.
        dbform->UvozDB->setPort(server->port());
        dbform->UvozDB->setPassword(server->password());
        SetNowForTesting(QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9)));
        form = new TOUvozi;
        form->show();
    }
    void TearDown() override
    {
        delete form.data();
        SetNowForTesting(QDateTime());
        WindowTest::TearDown();
    }

    // Ticks exactly the given boxes, presses "Uvozi" with the file chosen in the file dialog, answers
    // the question with "Potrdi" (or "Prekliči") and every message with "Ok"; the texts shown.
    QStringList pressUvozi(const QString& file, const QList<QCheckBox*>& ticks, bool deleteFirst,
                           bool confirm = true)
    {
        for (QCheckBox* box : {form->ChkDrzave, form->ChkPoste, form->ChkNameni, form->ChkKode,
                               form->ChkPartnerji, form->ChkObrazci})
            box->setChecked(ticks.contains(box));
        form->ChkBrisanje->setChecked(deleteFirst);
        ui::FileDialog::setNextFileName(file);
        QStringList shown;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (!SOpozorilo->isVisible())
                return;
            shown << SOpozorilo->Label1->text();
            click(SOpozorilo->Bitbtn1->isVisible() && confirm ? SOpozorilo->Bitbtn1 : SOpozorilo->bitbtn2);
        });
        answer.start();
        click(form->cxButton2);
        return shown;
    }

    // A value as these tests write it, whatever the locale: numbers as C writes them, dates in ISO form.
    static QString text(const QVariant& v)
    {
        if (v.isNull())
            return QStringLiteral("<null>");
        switch (v.typeId()) {
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            return v.toDateTime().toString(Qt::ISODateWithMs);
        default:
            return v.toString();
        }
    }

    // The rows of a table as "a|b|c" lines in key order, read from what the database holds committed.
    QStringList committedRows(const QString& table, const QString& columns)
    {
        db::Connection other;
        other.setDatabase(data->databasePath());
        other.connect();
        db::Query q(&other);
        q.setSql(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns, table));
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << text(q.field(i).value());
            rows << values.join(u'|');
        }
        return rows;
    }

    static TestFirebirdServer* server;
    static QString oldDatabase;
    QPointer<TOUvozi> form;
};

TestFirebirdServer* UvoziTest::server = nullptr;
QString UvoziTest::oldDatabase;

TEST(PreviousImportRules, SklicSplitsIntoModelAndReference)
{
    const struct
    {
        const char* sklic;
        bool split;
        const char* model;
        const char* reference;
    } cases[] = {
        {"SI12 123455", true, "SI12", "123455"},
        {"SI001", true, "SI00", "1"},
        {"RF18  539007547034 ", true, "RF18", "539007547034"},
        {"SI12 ", true, "SI12", ""},
        {"SI99", false, "", ""},
        {"", false, "", ""},
        {"ŠI12 č", true, "ŠI12", "č"},
    };
    for (const auto& c : cases) {
        const previous::SplitReference r = previous::SplitSklic(QString::fromUtf8(c.sklic));
        EXPECT_EQ(r.split, c.split) << c.sklic;
        EXPECT_EQ(r.model, QString::fromUtf8(c.model)) << c.sklic;
        EXPECT_EQ(r.reference, QString::fromUtf8(c.reference)) << c.sklic;
    }
}

TEST(PreviousImportRules, OldFlagIsOneWhenItReadsAsTrue)
{
    const struct
    {
        QVariant value;
        int flag;
    } cases[] = {
        {QVariant(true), 1}, {QVariant(false), 0},
        {QVariant(1), 1},    {QVariant(-1), 1},
        {QVariant(2), 1},    {QVariant(0), 0},
        {QVariant(0.0), 0},  {QVariant(), 0},
        {QVariant("1"), 1},  {QVariant("true"), 1},
        {QVariant("0"), 0},  {QVariant(""), 0},
        {QVariant("da"), 0}, {QVariant(QMetaType(QMetaType::Int)), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previous::OldFlagValue(c.value), c.flag) << c.value.toString().toStdString();
}

TEST_F(UvoziTest, FormOpensWithNothingTicked)
{
    EXPECT_EQ(form->windowTitle(), "Trivelnik - UVOZI");
    // 331 wide, or wider by what the font on hand needs for the first line
    EXPECT_EQ(form->height(), 194);
    EXPECT_EQ(form->width(), std::max(331, form->cxLabel1->sizeHint().width() + 34));
    for (QCheckBox* box : form->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(form->OpenFBDialog1->title, "Baza za uvoz");
    EXPECT_EQ(form->OpenFBDialog1->filter, "Firebase Database|*.gdb;*.fdb");
}

TEST_F(UvoziTest, RefusedDeletionDoesNothingAndAsksForNoFile)
{
    const int countries = committedCount("SELECT COUNT(*) FROM SDRZAVE");
    const QStringList shown = pressUvozi(oldDatabase, {form->ChkDrzave}, true, false);
    EXPECT_EQ(shown, QStringList{kQuestion});
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SDRZAVE"), countries);
    EXPECT_FALSE(dbform->UvozDB->connected());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // the file named for the dialog is still waiting: the dialog was not shown
    EXPECT_TRUE(form->OpenFBDialog1->execute());
    EXPECT_EQ(form->OpenFBDialog1->fileName, oldDatabase);
}

TEST_F(UvoziTest, DeletionEmptiesOnlyTickedTablesAndKeysStartAtOne)
{
    exec("INSERT INTO SPARTNERJI (ID, NAZIV) VALUES (41, 'Obstoječi partner')");
    exec("INSERT INTO SNAMENI (ID, TEKST) VALUES (7, 'Star namen')");
    const int postOffices = committedCount("SELECT COUNT(*) FROM SPOSTE");

    const QStringList shown =
        pressUvozi(oldDatabase, {form->ChkDrzave, form->ChkKode, form->ChkNameni}, true);
    EXPECT_EQ(shown, (QStringList{kQuestion, kDone}));

    EXPECT_EQ(committedRows("SDRZAVE", "ID, NAZIV, KODA2, KODA3, KODAST"),
              (QStringList{"1|Slovenija|SI|EUR|705", "2|Hrvaška|HR|EUR|191", "3|Črna gora|ME|EUR|<null>"}));
    EXPECT_EQ(committedRows("SNAMENI", "ID, TEKST"),
              (QStringList{"1|Plačilo računa za čiščenje", "2|Članarina društva"}));
    EXPECT_EQ(committedRows("SKODE_NAMENA", "ID, KODA, NAZIV, OPIS"),
              (QStringList{"1|GDSV|Nakup blaga|Plačilo blaga in storitev", "2|SALA|Plača|<null>"}));
    // the tables not ticked keep their rows
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SPOSTE"), postOffices);
    EXPECT_EQ(committedRows("SPARTNERJI", "ID, NAZIV"), QStringList{"41|Obstoječi partner"});
    // the register datasets are closed after their step
    EXPECT_FALSE(dbform->Drzave->active());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(UvoziTest, WithoutDeletionRowsAreAddedAndASecondImportDoublesThem)
{
    const int before = committedCount("SELECT COUNT(*) FROM SPOSTE");
    const int lastKey = committedCount("SELECT MAX(ID) FROM SPOSTE");
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkPoste}, false), QStringList{kDone});
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkPoste}, false), QStringList{kDone});
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SPOSTE"), before + 4);
    EXPECT_EQ(committedRows("SPOSTE", "POSTNA, KRAJ, DRZAVA").mid(before),
              (QStringList{"3325|Šoštanj|SI", "1000|Ljubljana|SI", "3325|Šoštanj|SI", "1000|Ljubljana|SI"}));
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM SPOSTE WHERE ID > %1").arg(lastKey)), 4);
}

TEST_F(UvoziTest, DeletionWithNoTableTickedStillConnectsAndDeletesNothing)
{
    const int countries = committedCount("SELECT COUNT(*) FROM SDRZAVE");
    EXPECT_EQ(pressUvozi(oldDatabase, {}, true), (QStringList{kQuestion, kDone}));
    EXPECT_TRUE(dbform->UvozDB->connected());
    EXPECT_EQ(dbform->UvozDB->database(), oldDatabase);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SDRZAVE"), countries);
}

TEST_F(UvoziTest, PartnersGetGroupedAccountsAndSplitReferences)
{
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkPartnerji}, true), (QStringList{kQuestion, kDone}));
    EXPECT_EQ(committedRows("SPARTNERJI", "ID, NAZIV, NASLOV, POSTNA, KRAJ, DRZAVA, RACUN, OPOMBA, SWIFT, "
                                          "PREFIX_SKLIC, SKLIC"),
              (QStringList{
                  "1|Čevljarstvo Šoštanj|Žalska cesta 3|3325|Šoštanj|SI|SI56 1910 0000 0123 438|Stalni kupec|"
                  "LJBASI2X|SI12|123455",
                  "2|Žiga Žnidaršič|Ulica 1|1000|Ljubljana|SI|si56 1910 0000 0123 438|<null>|<null>|SI00|1",
                  "3|Ana Novak|<null>|<null>|<null>|SI||<null>|<null>|<null>|<null>",
                  "4|Društvo Kras|<null>|<null>|<null>|DE||<null>|<null>|<null>|<null>",
                  "5|Brez računa|<null>|<null>|<null>|SI||<null>|<null>|<null>|<null>",
                  "6|Zadnji|<null>|<null>|<null>|SI||<null>|<null>|RF18|539007547034",
              }));
}

TEST_F(UvoziTest, OrdersGetFlagsDatesAndTheirQrCode)
{
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkObrazci}, true), (QStringList{kQuestion, kDone}));
    EXPECT_EQ(
        committedRows("DOBRAZCI", "ID, IDDOPIS, POLOG, DVIG, IZJAVA, NUJNO, ZNESEK, DATUM_PLACILA, "
                                  "PREJEMNIK_IBAN, PLACNIK_IBAN, PLACNIK_REFERENCA_MODEL, PLACNIK_REFERENCA, "
                                  "DATE_CREATE, DATE_CHANGE"),
        (QStringList{
            "1|<null>|1|0|1|0|1234.5|2024-03-01|SI56 1910 0000 0123 438|si56 0201 0001 2345 678|SI00|12-34|"
            "2025-05-06T07:08:09.000|2025-05-06T07:08:09.000",
            "2|<null>|1|0|0|1|10|2024-12-24|SI56 1910 0000 0123 438|<null>|<null>|<null>|"
            "2025-05-06T07:08:09.000|2025-05-06T07:08:09.000",
            "3|<null>|0|0|0|0|<null>|<null>|<null>|<null>|<null>|<null>|2025-05-06T07:08:09.000|"
            "2025-05-06T07:08:09.000",
        }));

    // The orders dataset is open again after its step; the complete order has its code, the others none.
    db::Query* orders = dbform->Obrazci;
    ASSERT_TRUE(orders->active());
    ASSERT_EQ(orders->recordCount(), 3);
    ASSERT_TRUE(orders->locate("ID", 1));
    EXPECT_EQ(orders->fieldByName("QRCODE_STR").asString(), kCompletePayload);
    const QByteArray symbol = orders->fieldByName("QRCODE_IMG").asBytes();
    EXPECT_EQ(decodeQrSymbol(symbol, "zbarimg", {"--raw", "-q", "-Sbinary"}), kCompletePayload.toUtf8());
    for (int id : {2, 3}) {
        ASSERT_TRUE(orders->locate("ID", id));
        EXPECT_EQ(orders->fieldByName("QRCODE_STR").asString(), "") << id;
        EXPECT_TRUE(orders->fieldByName("QRCODE_IMG").isNull()) << id;
    }
}

// More old orders than the rows read in one go: each keeps the code of its own payload, the incomplete
// ones get none, and the symbols made ahead store the same as those made in the loop.
TEST_F(UvoziTest, ManyOrdersEachGetTheirOwnQrCodeAheadOrInTheLoop)
{
    constexpr int count = 1300;
    const QString file = server->databasePath(QStringLiteral("VELIKA.GDB"));
    // Every seventh order has no recipient's country, so it gets no code.
    server->createDatabase(
        file, {kOldSchema.last(),
               QStringLiteral(
                   "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                   "INSERT INTO OBRAZCI VALUES (: I, 1, 0, FALSE, FALSE, 1 + MOD(: I, 500), 'GDSV', 'Namen ' "
                   "|| : I, "
                   "'2025-01-31 00:00:00', NULL, 'SI56 1910 0000 0123 438', 'Prejemnik', 'Cesta 1', '1000', "
                   "'Ljubljana', IIF(MOD(: I, 7) = 0, NULL, 'Slovenija'), 'SI00', '' || : I, NULL, "
                   "'Plačnik ' || : I, 'Pot 2', '2000', 'Maribor', NULL, NULL); I = I + 1; END END")
                   .arg(count)});
    ASSERT_EQ(previous::ConnectPreviousDatabase(file), QString());

    QStringList inTheLoop;
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "ahead" : "in the loop");
        previous::ImportRequest request;
        request.steps[static_cast<size_t>(previous::Step::Obrazci)] = true;
        request.deleteFirst = true;
        request.renderAhead = ahead;
        previous::RunImport(request, [] { QCoreApplication::processEvents(); });
        const QStringList rows = committedRows("DOBRAZCI", "ID, PLACNIK_NAZIV, NAMEN, QRCODE_STR");
        ASSERT_EQ(rows.size(), count);
        for (int i = 0; i < count; ++i) {
            const QStringList v = rows[i].split(u'|');
            ASSERT_EQ(v.size(), 4) << rows[i].toStdString();
            EXPECT_EQ(v[0], QString::number(i + 1));
            EXPECT_EQ(v[1], QStringLiteral("Plačnik %1").arg(i));
            const QStringList payload = v[3].split(u'\n');
            if (i % 7 == 0) {
                EXPECT_TRUE(v[3] == "<null>" || v[3].isEmpty()) << i;
            } else if (payload.size() < 13 || payload[5] != v[1] || payload[12] != v[2]) {
                ADD_FAILURE() << "order " << i << " has the code of another: " << v[3].toStdString();
                break;
            }
        }
        EXPECT_EQ(dbform->Obrazci->recordCount(), count);
        if (ahead)
            EXPECT_EQ(rows, inTheLoop);
        else
            inTheLoop = rows;
    }
}

// Old files declare some columns otherwise: a text as a blob, a post code as a number, a place as
// fixed-width text; each arrives as the text it reads as.
TEST_F(UvoziTest, OldColumnsOfOtherTypesArriveAsTheirText)
{
    const QString file = server->databasePath(QStringLiteral("DRUGACNA.GDB"));
    server->createDatabase(
        file, {"CREATE TABLE POSTE (ID INTEGER, Drzava VARCHAR(2), Postna INTEGER, Kraj CHAR(20))",
               "CREATE TABLE NAMENI (ID INTEGER, Tekst BLOB SUB_TYPE TEXT)",
               "INSERT INTO POSTE VALUES (1, 'SI', 3325, 'Šoštanj')",
               "INSERT INTO POSTE VALUES (2, 'SI', NULL, NULL)",
               "INSERT INTO NAMENI VALUES (1, 'Plačilo računa za čiščenje')",
               "INSERT INTO NAMENI VALUES (2, NULL)"});
    EXPECT_EQ(pressUvozi(file, {form->ChkPoste, form->ChkNameni}, true), (QStringList{kQuestion, kDone}));
    EXPECT_EQ(committedRows("SPOSTE", "ID, DRZAVA, POSTNA, KRAJ"),
              (QStringList{"1|SI|3325|Šoštanj", "2|SI|<null>|<null>"}));
    EXPECT_EQ(committedRows("SNAMENI", "ID, TEKST"),
              (QStringList{"1|Plačilo računa za čiščenje", "2|<null>"}));
}

TEST_F(UvoziTest, FailingStepIsRolledBackWholeAndEarlierStepsStay)
{
    // The third purpose is longer than the new column; purposes already there must survive.
    const QString file = server->databasePath(QStringLiteral("OKVARJENA.FDB"));
    server->createDatabase(file,
                           kOldSchema + QStringList{
                                            "INSERT INTO DRZAVE VALUES (1, 'Avstrija', 'AT', 'EUR', '040')",
                                            "INSERT INTO POSTE VALUES (1, 'AT', '9020', 'Celovec')",
                                            "INSERT INTO NAMENI VALUES (1, 'Najemnina')",
                                            "INSERT INTO NAMENI VALUES (2, 'Vodarina')",
                                            "INSERT INTO NAMENI VALUES (3, '" + QString(201, u'ž') + "')",
                                        });
    exec("INSERT INTO SNAMENI (ID, TEKST) VALUES (1, 'Obstoječi namen')");
    exec("INSERT INTO SNAMENI (ID, TEKST) VALUES (2, 'Še en namen')");
    exec("SET GENERATOR SNAMENI_ID_GEN TO 2");
    const int orders = committedCount("SELECT COUNT(*) FROM DOBRAZCI");

    const QStringList shown =
        pressUvozi(file, {form->ChkDrzave, form->ChkPoste, form->ChkNameni, form->ChkObrazci}, true);
    EXPECT_EQ(shown, QStringList{kQuestion}) << "no success after a failure";
    ASSERT_EQ(data->errors().size(), 1);
    const QString error = data->errors().takeFirst();
    EXPECT_TRUE(error.startsWith("Uvoz iz tabele NAMENI stare baze se je ustavil pri 3. vrstici: "))
        << error.toStdString();
    EXPECT_TRUE(error.contains("za stolpec TEKST ima 201 znakov, stolpec jih sprejme največ 200"))
        << error.toStdString();

    // Steps 1 and 2 stay committed; step 3 left nothing pending, and step 4 did not run.
    EXPECT_EQ(committedRows("SDRZAVE", "ID, NAZIV"), QStringList{"1|Avstrija"});
    EXPECT_EQ(committedRows("SPOSTE", "ID, KRAJ"), QStringList{"1|Celovec"});
    dbform->Server->commitRetaining();
    EXPECT_EQ(committedRows("SNAMENI", "ID, TEKST"), (QStringList{"1|Obstoječi namen", "2|Še en namen"}));
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DOBRAZCI"), orders);
    EXPECT_FALSE(dbform->Nameni->active());
    EXPECT_FALSE(dbform->UvozTBL->active());

    // The purposes' keys go on after the rows that were kept.
    dbform->Nameni->open();
    EXPECT_EQ(dbform->Nameni->recordCount(), 2);
    dbform->Nameni->append();
    EXPECT_EQ(dbform->Nameni->fieldByName("ID").asInteger(), 3);
    dbform->Nameni->fieldByName("TEKST").setAsString("Nov namen");
    dbform->Nameni->post();
    dbform->Server->commitRetaining();
    dbform->Nameni->close();

    // The form and the window are usable again.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->cxButton2->isEnabled());
    EXPECT_FALSE(form->busy());
}

TEST_F(UvoziTest, FailedConnectionSaysWhyAndDeletesNothing)
{
    QFile notADatabase(data->folder() + "BESEDILO.GDB");
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write(QByteArray("To ni podatkovna zbirka.\n").repeated(400));
    notADatabase.close();

    const struct
    {
        const char* what;
        std::function<void()> arrange;
        QString file;
        QString reason;
    } cases[] = {
        {"no server", [] { dbform->UvozDB->setPort(1); }, oldDatabase,
         "Na tem računalniku ne teče strežnik Firebird, ki bi sprejemal povezave na vratih 1"},
        {"wrong password", [] { dbform->UvozDB->setPassword("napačno"); }, oldDatabase,
         "Strežnik Firebird je zavrnil prijavo: geslo uporabnika SYSDBA ni pravilno."},
        {"no such file", [] {}, server->databasePath("NI.GDB"),
         "Datoteke " + server->databasePath("NI.GDB") + " ni."},
        {"not a database", [] {}, notADatabase.fileName(),
         "Datoteka " + notADatabase.fileName() + " ni podatkovna zbirka"},
    };
    const int countries = committedCount("SELECT COUNT(*) FROM SDRZAVE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbform->UvozDB->setPort(server->port());
        dbform->UvozDB->setPassword(server->password());
        c.arrange();
        const QStringList shown = pressUvozi(c.file, {form->ChkDrzave}, true);
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0], kQuestion);
        EXPECT_TRUE(shown[1].startsWith("Povezava do uvozne baze ni možna.\n" + c.reason))
            << shown[1].toStdString();
        // the server's own words follow
        EXPECT_GT(shown[1].section("\n\n", 1).size(), 10) << shown[1].toStdString();
        EXPECT_FALSE(dbform->UvozDB->connected());
        EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SDRZAVE"), countries);
        EXPECT_TRUE(form->isVisible());
    }
    // and the user may choose again
    dbform->UvozDB->setPort(server->port());
    dbform->UvozDB->setPassword(server->password());
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkDrzave}, false), QStringList{kDone});
}

TEST_F(UvoziTest, IzhodAndEscCloseAndReleaseTheForm)
{
    const std::function<void(TOUvozi*)> ways[] = {[](TOUvozi* f) { click(f->cxButton1); },
                                                  [](TOUvozi* f) { QTest::keyClick(f, Qt::Key_Escape); }};
    for (const auto& leave : ways) {
        OUvozi = new TOUvozi;
        OUvozi->show();
        QPointer<TOUvozi> shown = OUvozi;
        leave(OUvozi);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shown);
        EXPECT_EQ(OUvozi, nullptr);
    }
}

} // namespace
