// The import from the previous version's database, driven through its form against a Firebird server
// of the test's own that holds an old database, into a fresh test database.

#include "previous/uvozi.h"

#include "CompleteOrder.h"
#include "PayloadText.h"
#include "QrDecode.h"
#include "TestFirebirdServer.h"
#include "WindowTest.h"
#include "app/SignalExit.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/clock.h"
#include "common/upnqr.h"
#include "platform/db/Query.h"
#include "platform/text/Windows1250.h"
#include "platform/ui/FileDialog.h"
#include "previous/previousimport.h"
#include "previous/symbolahead.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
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

// Each old table's rows are inserted with keys that fall, so the tests can tell that the import
// numbers rows afresh in the order they are read rather than by old key. For example, the
// countries stored as 30, 20 and 10 are expected back as 1 Slovenija, 2 Hrvaška and 3 Črna gora.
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

// The question is expected only when deletion is ticked, and the success text only after every
// ticked step has finished. The tests compare the texts collected from the message dialog against
// these two exact strings.
const QString kQuestion = QStringLiteral("Ali res želite izbrisati podatke pred uvozom?");
const QString kDone = QStringLiteral("Uvoz je uspešno zaključen!");

// The fixture shares one Firebird server and one old database across the whole suite. Each test
// gets a fresh import form, a fixed clock, and an import connection pointed at that server.
class UvoziTest : public WindowTest
{
protected:
    // The server and STARA.GDB are created once and reused by every test. The tests that need
    // other old files create them on the same server under other names.
    static void SetUpTestSuite()
    {
        server = new TestFirebirdServer;
        oldDatabase = server->databasePath(QStringLiteral("STARA.GDB"));
        server->createDatabase(oldDatabase, kOldSchema + kOldRows);
    }
    // The pointer is reset after deletion, so nothing left over from this suite can reach a
    // deleted server.
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // The base setup runs first because the steps after it use dbform. This fixture only points
    // the import connection at the test server and opens the form.
    void SetUp() override
    {
        WindowTest::SetUp();
        // The program's server, user and password, on the test server's port.
        dbform->UvozDB->setPort(server->port());
        // The test server has its own password. The connection-failure test changes the port and
        // password per case and restores them the same way.
        dbform->UvozDB->setPassword(server->password());
        // The fixed time is what the orders test expects in DATE_CREATE and DATE_CHANGE, as
        // 2025-05-06T07:08:09.000.
        SetNowForTesting(QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9)));
        // Some tests make the form close and delete itself. That is why form is held in a
        // QPointer, which becomes null when that happens.
        form = new TOUvozi;
        form->show();
    }
    void TearDown() override
    {
        // form.data() is null when the form has already deleted itself, and deleting a null
        // pointer does nothing. The clock is cleared before the base teardown.
        delete form.data();
        SetNowForTesting(QDateTime());
        WindowTest::TearDown();
    }

    // Ticks exactly the given boxes, presses "Uvozi" with the file chosen in the file dialog, answers
    // the question with "Potrdi" (or "Prekliči") and every message with "Ok"; the texts shown.
    QStringList pressUvozi(const QString& file, const QList<QCheckBox*>& ticks, bool deleteFirst,
                           bool confirm = true)
    {
        // All six table boxes are set on every call, so a box ticked by an earlier call in the
        // same test cannot carry over.
        for (QCheckBox* box : {form->ChkDrzave, form->ChkPoste, form->ChkNameni, form->ChkKode,
                               form->ChkPartnerji, form->ChkObrazci})
            box->setChecked(ticks.contains(box));
        // Whether the question is asked at all depends on this box. Without it, the first text
        // shown is the outcome.
        form->ChkBrisanje->setChecked(deleteFirst);
        // The name waits in the file dialog until the dialog is executed. The refused-deletion
        // test relies on it still waiting afterwards, which shows no dialog was opened.
        ui::FileDialog::setNextFileName(file);
        QStringList shown;
        // The click does not return until the import ends, and any message dialog runs during it.
        // The timer therefore polls every 10 ms from inside those nested event loops and answers
        // whatever dialog is visible at that moment.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (!SOpozorilo->isVisible())
                return;
            shown << SOpozorilo->Label1->text();
            // Bitbtn1 is visible only with the question. With confirm false the question gets
            // bitbtn2, which is "Prekliči". Every plain message, where only bitbtn2 is in play,
            // gets bitbtn2.
            click(SOpozorilo->Bitbtn1->isVisible() && confirm ? SOpozorilo->Bitbtn1 : SOpozorilo->bitbtn2);
        });
        // The timer must be running before the click, because the first dialog opens inside it.
        answer.start();
        click(form->cxButton2);
        // The texts come back in the order they appeared. The timer is destroyed on return, so no
        // later dialog is answered by it.
        return shown;
    }

    // A value as these tests write it, whatever the locale: numbers as C writes them, dates in ISO form.
    static QString text(const QVariant& v)
    {
        // Null is written as "<null>", so a null column can be told apart from an empty string.
        // The partners test depends on this distinction.
        if (v.isNull())
            return QStringLiteral("<null>");
        switch (v.typeId()) {
        case QMetaType::Double:
            // With 15 significant digits in 'g' form, 1234.5 is written as "1234.5" and 10.0 as
            // "10", independent of the locale's decimal sign.
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            // Milliseconds are always written, so the fixed clock reads as
            // 2025-05-06T07:08:09.000.
            return v.toDateTime().toString(Qt::ISODateWithMs);
        default:
            return v.toString();
        }
    }

    // The rows of a table as "a|b|c" lines in key order, read from what the database holds committed.
    QStringList committedRows(const QString& table, const QString& columns)
    {
        // A separate connection has its own transaction, so it sees only what the program has
        // committed, not its pending changes. Tests that must prove nothing was left pending
        // commit the program's transaction first and read again.
        db::Connection other;
        other.setDatabase(data->databasePath());
        other.connect();
        db::Query q(&other);
        // Table and columns are inserted into the SQL as given. Ordering by ID lets callers slice
        // off rows added last by position.
        q.setSql(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns, table));
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << text(q.field(i).value());
            // Each row becomes one string, with values joined by '|' in the order of the columns
            // asked for.
            rows << values.join(u'|');
        }
        return rows;
    }

public:
    // These are public because the free helper makeOldDatabase creates its files through
    // UvoziTest::server.
    static TestFirebirdServer* server;
    static QString oldDatabase;

protected:
    QPointer<TOUvozi> form;
};

TestFirebirdServer* UvoziTest::server = nullptr;
QString UvoziTest::oldDatabase;

// Whether a label shows its whole text, wrapped as it wraps, within its contents.
bool showsWholeText(const QLabel* label)
{
    const QRect room = label->contentsRect();
    // The label's own alignment and wrapping are passed on, so the text is measured as the label
    // lays it out.
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
    // Both the width and the height the text needs must fit the contents rectangle. Text that is
    // cut off at the right or at the bottom fails the check.
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The first four characters become the model and the rest, without its blanks, becomes the
// reference. A reference may be empty, as in "SI12 ". A text of four characters or fewer, such as
// "SI99" or an empty one, is not split. Letters outside ASCII count as one character each, as in
// "ŠI12 č".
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

// True, any non-zero integer including -1, and the strings "1" and "true" all count as 1. False,
// zero integers, 0.0, an invalid value, a null int, "0", "" and "da" all count as 0.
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

// The loop makes a symbol itself when it is not ready in time; the symbols it waits for still belong
// to their own orders.
TEST(PreviousImportRules, SymbolsNotWaitedForLeaveTheOthersInPlace)
{
    // Of the 120 orders, every fifth (i % 5 == 4) is not wanted. Each order differs in amount,
    // purpose and reference, so two of them never share a payload.
    std::vector<previous::SymbolsAhead::Entry> entries(120);
    for (size_t i = 0; i < entries.size(); ++i) {
        // For example, indices 4, 9 and 14 are not wanted.
        entries[i].wanted = i % 5 != 4;
        UpnQrOrder& o = entries[i].order;
        o.payerName = QStringLiteral("Plačnik %1").arg(i);
        o.payerStreet = o.recipientStreet = QStringLiteral("Cesta 1");
        o.payerPostCode = o.recipientPostCode = QStringLiteral("1000");
        o.payerPlace = o.recipientPlace = QStringLiteral("Ljubljana");
        o.amount = 10 + double(i);
        o.purposeCode = QStringLiteral("GDSV");
        o.purpose = QStringLiteral("Namen %1").arg(i);
        o.deadline = QDate(2025, 1, 31);
        o.recipientIban = QStringLiteral("SI56 1910 0000 0123 438");
        o.recipientModel = QStringLiteral("SI00");
        o.recipientReference = QString::number(i);
        o.recipientName = QStringLiteral("Prejemnik");
    }
    previous::SymbolsAhead ahead(entries, 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        QString payload;
        QByteArray symbol;
        // Two indices in three wait without limit. Every third index, starting with 0, gives a
        // zero timeout, so its result may go either way and is not checked.
        const bool waited = i % 3 != 0;
        const bool made = ahead.take(
            i, payload, symbol, waited ? std::chrono::milliseconds::max() : std::chrono::milliseconds(0));
        if (waited) {
            // For an index that was waited for, a symbol is made exactly when it was wanted. For
            // example, index 4 is waited for (4 % 3 == 1) but is not wanted, so it must come back
            // without a symbol.
            EXPECT_EQ(made, entries[i].wanted) << i;
        }
        if (made) {
            // Whatever is returned must equal the payload and symbol made directly for the same
            // entry. An entry that received a neighbour's symbol would fail here.
            EXPECT_EQ(payload, FormatUpnQrPayload(entries[i].order)) << i;
            EXPECT_EQ(symbol, RenderUpnQrSymbol(payload)) << i;
        }
    }
}

TEST_F(UvoziTest, FormOpensWithNothingTicked)
{
    EXPECT_EQ(form->windowTitle(), "Trivelnik - UVOZI");
    // 331 wide, or wider by what the font on hand needs for the first line
    EXPECT_EQ(form->height(), 194);
    // The width is 331 unless the label's size hint plus 34 is larger. For example, a hint of 320
    // gives 354, while a hint of 250 leaves 331.
    EXPECT_EQ(form->width(), std::max(331, form->cxLabel1->sizeHint().width() + 34));
    for (QCheckBox* box : form->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(form->OpenFBDialog1->title, "Baza za uvoz");
    EXPECT_EQ(form->OpenFBDialog1->filter, "Firebase Database|*.gdb;*.fdb");
    // the line above the boxes is shown whole, and no box covers it
    EXPECT_EQ(form->cxLabel1->text(), "Uvozi šifrantov in obrazec iz starejše verzije programa.");
    EXPECT_TRUE(showsWholeText(form->cxLabel1));
    // Every check box must stay clear of the line of text and fit inside the group box's contents.
    for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->geometry().intersects(form->cxLabel1->geometry()))
            << box->objectName().toStdString();
        EXPECT_TRUE(form->cxGroupBox1->contentsRect().contains(box->geometry()))
            << box->objectName().toStdString();
    }
}

// Answering the question with "Prekliči" must stop everything before the connection is made or the
// file is chosen.
TEST_F(UvoziTest, RefusedDeletionDoesNothingAndAsksForNoFile)
{
    const int countries = committedCount("SELECT COUNT(*) FROM SDRZAVE");
    const QStringList shown = pressUvozi(oldDatabase, {form->ChkDrzave}, true, false);
    EXPECT_EQ(shown, QStringList{kQuestion});
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SDRZAVE"), countries);
    EXPECT_FALSE(dbform->UvozDB->connected());
    // The form must still exist, since refusing must not close it.
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // the file named for the dialog is still waiting: the dialog was not shown
    EXPECT_TRUE(form->OpenFBDialog1->execute());
    EXPECT_EQ(form->OpenFBDialog1->fileName, oldDatabase);
}

// A partner and a purpose already exist. Only the three ticked registers are emptied and refilled,
// and their keys start again at 1.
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
    // The purpose that was stored under key 7 is gone. The two imported purposes take keys 1 and 2
    // in the order they were read.
    EXPECT_EQ(committedRows("SNAMENI", "ID, TEKST"),
              (QStringList{"1|Plačilo računa za čiščenje", "2|Članarina društva"}));
    EXPECT_EQ(committedRows("SKODE_NAMENA", "ID, KODA, NAZIV, OPIS"),
              (QStringList{"1|GDSV|Nakup blaga|Plačilo blaga in storitev", "2|SALA|Plača|<null>"}));
    // the tables not ticked keep their rows
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SPOSTE"), postOffices);
    // Partners were not ticked, so the existing partner keeps its key of 41.
    EXPECT_EQ(committedRows("SPARTNERJI", "ID, NAZIV"), QStringList{"41|Obstoječi partner"});
    // the register datasets are closed after their step
    EXPECT_FALSE(dbform->Drzave->active());
    EXPECT_TRUE(form->isVisible());
}

// Without deletion, each import appends the two old post offices again. Two runs therefore add
// four rows, all with keys above the previous maximum.
TEST_F(UvoziTest, WithoutDeletionRowsAreAddedAndASecondImportDoublesThem)
{
    const int before = committedCount("SELECT COUNT(*) FROM SPOSTE");
    const int lastKey = committedCount("SELECT MAX(ID) FROM SPOSTE");
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkPoste}, false), QStringList{kDone});
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkPoste}, false), QStringList{kDone});
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SPOSTE"), before + 4);
    // Because the rows are ordered by ID and the new keys follow the old ones, the last four rows
    // are the imported ones, in the order they were read.
    EXPECT_EQ(committedRows("SPOSTE", "POSTNA, KRAJ, DRZAVA").mid(before),
              (QStringList{"3325|Šoštanj|SI", "1000|Ljubljana|SI", "3325|Šoštanj|SI", "1000|Ljubljana|SI"}));
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM SPOSTE WHERE ID > %1").arg(lastKey)), 4);
}

// Even with no table ticked, confirming deletion still leads to a connection to the chosen file.
// No register is emptied.
TEST_F(UvoziTest, DeletionWithNoTableTickedStillConnectsAndDeletesNothing)
{
    const int countries = committedCount("SELECT COUNT(*) FROM SDRZAVE");
    EXPECT_EQ(pressUvozi(oldDatabase, {}, true), (QStringList{kQuestion, kDone}));
    EXPECT_TRUE(dbform->UvozDB->connected());
    EXPECT_EQ(dbform->UvozDB->database(), oldDatabase);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SDRZAVE"), countries);
}

// The 19-character account keeps its groups, and dashes become blanks with the letter case kept.
// The 18-character account, the 22-character German one, an empty one and a null one all arrive as
// an empty string, not null. References are split as in SplitSklic; "SI99", empty and null
// references leave both columns null.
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

// The old order with key 3 becomes 1. Its flags Polog 1, Dvig 0, TRUE and FALSE arrive as 1|0|1|0,
// and its timestamp keeps only the date. The second order's Polog of 2 reads as 1 and its nulls as
// 0. The order with only a payer gets zero flags and null values.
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
    // The orders dataset holds all three imported rows.
    ASSERT_TRUE(orders->active());
    ASSERT_EQ(orders->recordCount(), 3);
    ASSERT_TRUE(orders->locate("ID", 1));
    EXPECT_EQ(orders->fieldByName("QRCODE_STR").asString(), kCompletePayload);
    const QByteArray symbol = orders->fieldByName("QRCODE_IMG").asBytes();
    // zbarimg is run in binary mode, and the symbol it decodes must give exactly the UTF-8 bytes
    // of the stored payload.
    EXPECT_EQ(decodeQrSymbol(symbol, "zbarimg", {"--raw", "-q", "-Sbinary"}), kCompletePayload.toUtf8());
    // Order 2 lacks the recipient's country, and order 3 has almost nothing. Both are expected to
    // have an empty text and a null image.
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
    // The import is connected and run directly, not through the form, so each run can choose
    // between rendering ahead and rendering in the loop.
    ASSERT_EQ(previous::ConnectPreviousDatabase(file), QString());

    QStringList inTheLoop;
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "ahead" : "in the loop");
        previous::ImportRequest request;
        request.steps[static_cast<size_t>(previous::Step::Obrazci)] = true;
        request.deleteFirst = true;
        request.renderAhead = ahead;
        // The callback processes events while the import runs. Both runs delete first, so each
        // starts with keys from 1.
        previous::RunImport(request, [] { QCoreApplication::processEvents(); });
        const QStringList rows = committedRows("DOBRAZCI", "ID, PLACNIK_NAZIV, NAMEN, QRCODE_STR");
        ASSERT_EQ(rows.size(), count);
        // Old order i must land under key i + 1 with its own payer.
        for (int i = 0; i < count; ++i) {
            const QStringList v = rows[i].split(u'|');
            ASSERT_EQ(v.size(), 4) << rows[i].toStdString();
            EXPECT_EQ(v[0], QString::number(i + 1));
            EXPECT_EQ(v[1], QStringLiteral("Plačnik %1").arg(i));
            const QStringList payload = v[3].split(u'\n');
            if (i % 7 == 0) {
                // For example, old orders 0, 7 and 14 have no country. An empty text or a null is
                // accepted for them.
                EXPECT_TRUE(v[3] == "<null>" || v[3].isEmpty()) << i;
            } else if (payload.size() < 13 || payload[5] != v[1] || payload[12] != v[2]) {
                ADD_FAILURE() << "order " << i << " has the code of another: " << v[3].toStdString();
                // The check stops at the first misplaced code, so a shift does not produce 1300
                // failures.
                break;
            }
        }
        // the orders are read again in slices, the rest while the program waits for input
        EXPECT_TRUE(dbform->Obrazci->readInSlices());
        // Reading the rest of the slices must bring the dataset to all 1300 orders.
        dbform->Obrazci->fetchAll();
        EXPECT_EQ(dbform->Obrazci->recordCount(), count);
        // The rows from the run that rendered ahead must equal those from the run that rendered in
        // the loop, code for code.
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
    // Each column type here differs from the usual old schema. The integer 3325 is expected as the
    // text "3325", the padded CHAR place without its trailing blanks, the blob as its text, and
    // nulls as nulls.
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

// Old tables with Slovenian letters in names, streets, places, purposes and notes, as rows of values
// in column order; a fixed-width place and a purpose's description in a text blob besides.
QStringList lettersSchema()
{
    QStringList schema = kOldSchema;
    // Index 1 is POSTE and index 3 is KODA_NAMENA. replace() matches the exact text in kOldSchema,
    // so these strings must follow any change made there.
    schema[1].replace("Kraj VARCHAR(40)", "Kraj CHAR(40)");
    schema[3].replace("Opis VARCHAR(500)", "Opis BLOB SUB_TYPE TEXT");
    return schema;
}

// This is a null QVariant, written into the rows below wherever the old column should hold SQL
// NULL.
const QVariant null;

// One old table's name and its rows. Each row lists values in column order, because they are
// inserted without naming columns.
struct OldRows
{
    const char* table;
    QList<QVariantList> rows;
};

// The tests reach these entries by position: 0 is countries, 4 is partners and 5 is orders.
// Reordering them would break the test for unreadable text.
const OldRows kLetterRows[] = {
    {"DRZAVE",
     {{1, "Črna gora", "ME", "MNE", "499"}, {2, "Švica, Žabljak in Šušnjevica: čšž", "CH", "CHE", null}}},
    {"POSTE",
     {{1, "SI", "3325", "Šoštanj"},
      {2, "SI", "8360", "Žužemberk"},
      {3, "SI", "8340", "Črnomelj"},
      {4, "SI", "4208", "Šenčur"}}},
    {"NAMENI",
     {{1, "Plačilo računa za čiščenje"}, {2, "Članarina društva"}, {3, "Šolnina za Žigo in žlico"}}},
    {"KODA_NAMENA",
     {{1, "GDSV", "Nakup blaga", "Čevlji, šali in žlice; Šček, Žnidaršič"}, {2, "SALA", "Plača", null}}},
    {"PARTNERJI",
     {{1, "Čevljarstvo Šoštanj", "Žalska cesta 3", "3325", "Šoštanj", "SI", "SI56 1910 0000 0123 438",
       "Stalni kupec: čšž ČŠŽ", "LJBASI2X", "SI12 123455"},
      {2, "Žiga Žnidaršič", "Ulica škofa Žiže 5", "8340", "Črnomelj", "SI", null, "Plača ob četrtkih", null,
       null}}},
    // The complete order of kOldRows, whose payload is kCompletePayload, and one without the
    // recipient's country.
    {"OBRAZCI",
     {{1,
       1,
       0,
       null,
       null,
       1234.5,
       "GDSV",
       "Plačilo za čevlje, šal in žlico",
       QDateTime(QDate(2024, 3, 1), QTime(10, 30)),
       "LJBASI2X",
       "SI56 1910 0000 0123 438",
       "Čevljarstvo Šoštanj",
       "Žalska cesta 3",
       "3325",
       "Šoštanj",
       "Slovenija",
       "SI12",
       "123455",
       "si56 0201 0001 2345 678",
       "Čedomir Šuštar Žnidaršič",
       "Ulica škofa Žiže 5",
       "1000",
       "Ljubljana",
       "SI00",
       "12-34"},
      {2,
       0,
       1,
       null,
       null,
       10.0,
       "OTHR",
       "Darilo za Špelo in Žano",
       QDateTime(QDate(2024, 12, 24), QTime()),
       null,
       "SI56 1910 0000 0123 438",
       "Čebelarstvo Šuštar",
       "Čopova 1",
       "1000",
       "Ljubljana",
       null,
       "SI00",
       "1",
       null,
       "Žan Čož",
       "Šmartinska 2",
       "2000",
       "Maribor",
       null,
       null}}},
};

// A text as the previous version kept it in a database of the character set NONE: its bytes in
// Windows-1250.
QVariant windows1250(const QVariant& value)
{
    // Numbers, dates, nulls and QByteArray values pass through unchanged. The unreadable-text test
    // depends on this, since its raw bytes must reach the file as given.
    if (value.typeId() != QMetaType::QString)
        return value;
    QByteArray bytes;
    for (const QChar c : value.toString()) {
        // encode1250 gives a negative value for a character outside the code page. The check
        // records that as a test failure naming the text.
        const int b = text::encode1250(c.unicode());
        EXPECT_GE(b, 0) << "not in Windows-1250: " << value.toString().toStdString();
        bytes.append(static_cast<char>(b));
    }
    // The value becomes a QByteArray, so the server stores these bytes rather than a converted
    // string.
    return bytes;
}

// An old database of the character set with the rows; in NONE, every text written as its Windows-1250
// bytes.
void makeOldDatabase(const QString& file, const QString& characterSet, const QStringList& schema,
                     const std::vector<OldRows>& tables)
{
    // The database is created with the given character set. Only with NONE are the texts turned
    // into Windows-1250 bytes before they are inserted.
    UvoziTest::server->createDatabase(file, schema, characterSet);
    for (const OldRows& t : tables) {
        // The rows are copied because the table's own rows are const and must stay as written for
        // other tests.
        QList<QVariantList> rows = t.rows;
        if (characterSet == "NONE")
            for (QVariantList& row : rows)
                for (QVariant& v : row)
                    v = windows1250(v);
        UvoziTest::server->insertRows(file, QLatin1String(t.table), rows);
    }
}

// Every letter arrives as written, in the registers, in the orders and in the orders' QR codes,
// whether the old file keeps its texts in WIN1250 or, as many files of the previous version do, as
// Windows-1250 bytes in the character set NONE.
TEST_F(UvoziTest, SlovenianLettersArriveAsWrittenFromWin1250AndNoneDatabases)
{
    // One file is made per character set, for example CRKE_NONE.GDB. Each is imported with all six
    // steps and deletion. The same expected texts must result from both.
    for (const QString characterSet : {"WIN1250", "NONE"}) {
        SCOPED_TRACE(characterSet.toStdString());
        const QString file = server->databasePath("CRKE_" + characterSet + ".GDB");
        makeOldDatabase(file, characterSet, lettersSchema(),
                        {std::begin(kLetterRows), std::end(kLetterRows)});
        EXPECT_EQ(pressUvozi(file,
                             {form->ChkDrzave, form->ChkPoste, form->ChkNameni, form->ChkKode,
                              form->ChkPartnerji, form->ChkObrazci},
                             true),
                  (QStringList{kQuestion, kDone}));
        EXPECT_EQ(
            committedRows("SDRZAVE", "ID, NAZIV, KODA2, KODA3, KODAST"),
            (QStringList{"1|Črna gora|ME|MNE|499", "2|Švica, Žabljak in Šušnjevica: čšž|CH|CHE|<null>"}));
        EXPECT_EQ(committedRows("SPOSTE", "ID, DRZAVA, POSTNA, KRAJ"),
                  (QStringList{"1|SI|3325|Šoštanj", "2|SI|8360|Žužemberk", "3|SI|8340|Črnomelj",
                               "4|SI|4208|Šenčur"}));
        EXPECT_EQ(committedRows("SNAMENI", "ID, TEKST"),
                  (QStringList{"1|Plačilo računa za čiščenje", "2|Članarina društva",
                               "3|Šolnina za Žigo in žlico"}));
        EXPECT_EQ(committedRows("SKODE_NAMENA", "ID, KODA, NAZIV, OPIS"),
                  (QStringList{"1|GDSV|Nakup blaga|Čevlji, šali in žlice; Šček, Žnidaršič",
                               "2|SALA|Plača|<null>"}));
        EXPECT_EQ(committedRows("SPARTNERJI",
                                "ID, NAZIV, NASLOV, POSTNA, KRAJ, RACUN, OPOMBA, PREFIX_SKLIC, SKLIC"),
                  (QStringList{
                      "1|Čevljarstvo Šoštanj|Žalska cesta 3|3325|Šoštanj|SI56 1910 0000 0123 438|"
                      "Stalni kupec: čšž ČŠŽ|SI12|123455",
                      "2|Žiga Žnidaršič|Ulica škofa Žiže 5|8340|Črnomelj||Plača ob četrtkih|<null>|<null>"}));
        EXPECT_EQ(committedRows("DOBRAZCI", "ID, NAMEN, PREJEMNIK_NAZIV, PREJEMNIK_NASLOV, PREJEMNIK_KRAJ, "
                                            "PLACNIK_NAZIV, PLACNIK_NASLOV"),
                  (QStringList{"1|Plačilo za čevlje, šal in žlico|Čevljarstvo Šoštanj|Žalska cesta 3|Šoštanj|"
                               "Čedomir Šuštar Žnidaršič|Ulica škofa Žiže 5",
                               "2|Darilo za Špelo in Žano|Čebelarstvo Šuštar|Čopova 1|Ljubljana|Žan Čož|"
                               "Šmartinska 2"}));
        // The code is read from the committed row, and the image from the program's open dataset.
        EXPECT_EQ(committedText("SELECT QRCODE_STR FROM DOBRAZCI WHERE ID = 1"), kCompletePayload);
        db::Query* orders = dbform->Obrazci;
        ASSERT_TRUE(orders->active());
        ASSERT_TRUE(orders->locate("ID", 1));
        EXPECT_EQ(decodeQrSymbol(orders->fieldByName("QRCODE_IMG").asBytes(), "zbarimg",
                                 {"--raw", "-q", "-Sbinary"}),
                  kCompletePayload.toUtf8());
        ASSERT_TRUE(orders->locate("ID", 2));
        // The second order lacks the recipient's country, so its code text is empty.
        EXPECT_EQ(orders->fieldByName("QRCODE_STR").asString(), "");
    }
}

// A text that is not Windows-1250 (a byte the code page leaves unassigned) stops its table's step at
// its row, naming the column, before anything of the step is kept; the tables before it stay. The
// orders are read ahead of the row being copied, for their QR codes: the message still names the
// order's own row.
TEST_F(UvoziTest, UnreadableTextStopsItsStepNamingTableRowAndColumn)
{
    // A third partner gets a street given as raw bytes holding 0x81. It passes through windows1250
    // untouched.
    QList<QVariantList> partners = kLetterRows[4].rows;
    partners << QVariantList{3,    "Tretji", QByteArray("Cesta \x81 1"), null, null, "SI", null, null,
                             null, null};
    // The third order is a copy of the second, with its purpose (column 7) made raw bytes holding
    // 0x98.
    QList<QVariantList> orders = kLetterRows[5].rows;
    orders << orders[1];
    orders[2][0] = 3;
    orders[2][7] = QByteArray("Namen \x98");
    const struct
    {
        QCheckBox* tick;
        OldRows rows;
        const char* table;
        const char* target;
        const char* message;
    } cases[] = {
        {form->ChkPartnerji,
         {"PARTNERJI", partners},
         "PARTNERJI",
         "SPARTNERJI",
         "Uvoz iz tabele PARTNERJI stare baze se je ustavil pri 3. vrstici: besedila v stolpcu NASLOV ni "
         "mogoče "
         "prebrati: bajt 0x81 v kodni strani Windows-1250 ne pomeni nobenega znaka."},
        {form->ChkObrazci,
         {"OBRAZCI", orders},
         "OBRAZCI",
         "DOBRAZCI",
         "Uvoz iz tabele OBRAZCI stare baze se je ustavil pri 3. vrstici: besedila v stolpcu NAMEN ni mogoče "
         "prebrati: bajt 0x98 v kodni strani Windows-1250 ne pomeni nobenega znaka."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString file = server->databasePath(QStringLiteral("NEBERLJIVA_%1.GDB").arg(c.table));
        // The old file holds countries and only the failing table, with texts in NONE.
        makeOldDatabase(file, "NONE", lettersSchema(), {kLetterRows[0], c.rows});
        const int kept = committedCount(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.target));
        const QStringList shown = pressUvozi(file, {form->ChkDrzave, c.tick}, true);
        // Only the question appears in the dialog. The stop is expected as the single entry in
        // data->errors(), and it must begin with the full message naming table, row and column.
        EXPECT_EQ(shown, QStringList{kQuestion});
        ASSERT_EQ(data->errors().size(), 1);
        const QString error = data->errors().takeFirst();
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
        // The countries, imported by the step before, must already be committed.
        EXPECT_EQ(committedRows("SDRZAVE", "ID, NAZIV"),
                  (QStringList{"1|Črna gora", "2|Švica, Žabljak in Šušnjevica: čšž"}));
        // After committing the program's own transaction, the target table must still hold its
        // earlier count. That shows the failed step left nothing pending.
        dbform->Server->commitRetaining();
        EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.target)), kept);
    }
}

TEST_F(UvoziTest, FailingStepIsRolledBackWholeAndEarlierStepsStay)
{
    // The third purpose is longer than the new column; purposes already there must survive.
    const QString file = server->databasePath(QStringLiteral("OKVARJENA.FDB"));
    // The third purpose is 201 letters 'ž', one more than the new column accepts according to the
    // expected message.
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
    // The generator is set to 2 so that the later append can show where the keys go on after the
    // rollback.
    exec("SET GENERATOR SNAMENI_ID_GEN TO 2");
    const int orders = committedCount("SELECT COUNT(*) FROM DOBRAZCI");

    // Four steps are ticked. The fourth must never start, since the third fails.
    const QStringList shown =
        pressUvozi(file, {form->ChkDrzave, form->ChkPoste, form->ChkNameni, form->ChkObrazci}, true);
    EXPECT_EQ(shown, QStringList{kQuestion}) << "no success after a failure";
    ASSERT_EQ(data->errors().size(), 1);
    const QString error = data->errors().takeFirst();
    EXPECT_TRUE(error.startsWith("Uvoz iz tabele NAMENI stare baze se je ustavil pri 3. vrstici: "))
        << error.toStdString();
    // The message gives the length found and the limit.
    EXPECT_TRUE(error.contains("za stolpec TEKST ima 201 znakov, stolpec jih sprejme največ 200"))
        << error.toStdString();

    // Steps 1 and 2 stay committed; step 3 left nothing pending, and step 4 did not run.
    EXPECT_EQ(committedRows("SDRZAVE", "ID, NAZIV"), QStringList{"1|Avstrija"});
    EXPECT_EQ(committedRows("SPOSTE", "ID, KRAJ"), QStringList{"1|Celovec"});
    // Committing here makes any rows the failed step left pending visible. The purposes must still
    // be the two that existed, so the deletion was undone with the step.
    dbform->Server->commitRetaining();
    EXPECT_EQ(committedRows("SNAMENI", "ID, TEKST"), (QStringList{"1|Obstoječi namen", "2|Še en namen"}));
    // An unchanged order count shows the orders step did not run, even though its deletion was
    // confirmed.
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DOBRAZCI"), orders);
    EXPECT_FALSE(dbform->Nameni->active());
    EXPECT_FALSE(dbform->UvozTBL->active());

    // The purposes' keys go on after the rows that were kept.
    dbform->Nameni->open();
    EXPECT_EQ(dbform->Nameni->recordCount(), 2);
    dbform->Nameni->append();
    // The first new purpose gets key 3, right after the two kept rows, rather than 1 as a fresh
    // import would give.
    EXPECT_EQ(dbform->Nameni->fieldByName("ID").asInteger(), 3);
    dbform->Nameni->fieldByName("TEKST").setAsString("Nov namen");
    dbform->Nameni->post();
    // The new row is committed and the dataset closed again, matching the state the step left.
    dbform->Server->commitRetaining();
    dbform->Nameni->close();

    // The form and the window are usable again.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->cxButton2->isEnabled());
    // The form must not stay marked as busy after a failure.
    EXPECT_FALSE(form->busy());
}

// A signal while the old orders are deleted or the new ones copied ends the program within two
// seconds: the form stops the import, rolls back the orders' step (the deletion and the keys
// included) and closes, and the event loop ends; the countries imported before stay, and the
// database file is sound.
TEST_F(UvoziTest, SignalDuringTheImportEndsTheProgramWithinTwoSecondsAndRollsBackTheStep)
{
    // 6000 old orders keep the import running long enough for the signal to arrive while it is
    // still busy. The three old countries are copied into the file as well.
    constexpr int count = 6000;
    const QString file = server->databasePath(QStringLiteral("SIGNAL.GDB"));
    server->createDatabase(
        file,
        kOldSchema + QStringList{kOldRows.mid(0, 3)} +
            QStringList{QStringLiteral(
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO OBRAZCI VALUES (: I, 1, 0, FALSE, FALSE, 1 + MOD(: I, 500), 'GDSV', "
                            "'Namen ' || : I, '2025-01-31 00:00:00', NULL, 'SI56 1910 0000 0123 438', "
                            "'Prejemnik', 'Cesta 1', '1000', 'Ljubljana', 'Slovenija', 'SI00', '' || : I, "
                            "NULL, 'Plačnik ' || : I, 'Pot 2', '2000', 'Maribor', NULL, NULL); I = I + 1; "
                            "END END")
                            .arg(count)});
    // Count and generator are read together. GEN_ID with step 0 reads without advancing, so a
    // rollback of keys shows up as an unchanged string.
    const QString before = "SELECT COUNT(*) || '|' || GEN_ID(DOBRAZCI_ID_GEN, 0) FROM DOBRAZCI";
    const struct
    {
        const char* when;
        int ordersOfTheUser;
        bool withCountries;
        int copiedWhenSignalled; // the signal comes once so many orders are copied; -1: at once
    } cases[] = {
        {"while the orders are copied", 1, true, 300},
        {"while the old orders are deleted", 30000, false, -1},
    };
    // In the first case the signal arrives mid-copy with one order of the user's own. In the
    // second it arrives at once while 30000 orders of the user's own are deleted, with no
    // countries ticked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        exec("DELETE FROM DOBRAZCI");
        // The user's orders take their keys from the generator, so its value before the import is
        // not zero.
        exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO DOBRAZCI (ID, PLACNIK_NAZIV) VALUES (GEN_ID(DOBRAZCI_ID_GEN, 1), "
                            "'Obstoječi obrazec'); I = I + 1; END END")
                 .arg(c.ordersOfTheUser));
        // With the countries emptied, the first case must end with exactly the three imported
        // countries and the second with none.
        exec("DELETE FROM SDRZAVE");
        const QString ordersBefore = committedText(before);
        // The first case ends with the form closed and deleted, so the second needs a new one.
        if (!form) {
            form = new TOUvozi;
            form->show();
        }

        QStringList shown;
        qint64 elapsed = -1;
        int rc = -1;
        {
            SignalExit signalExit(std::chrono::seconds(60)); // no hard end of the test's own process
            QElapsedTimer sinceSignal;
            QTimer watch;
            watch.setInterval(5);
            // The watch sends SIGTERM once, when the form is busy and either at once or after more
            // orders have been copied than the case's threshold. Starting sinceSignal also marks
            // that the signal has been sent.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!sinceSignal.isValid() && form && form->busy() &&
                    (c.copiedWhenSignalled < 0 || dbform->Obrazci->recordCount() > c.copiedWhenSignalled)) {
                    sinceSignal.start();
                    ::raise(SIGTERM);
                }
            });
            watch.start();
            QList<QCheckBox*> ticks{form->ChkObrazci};
            if (c.withCountries)
                ticks << form->ChkDrzave;
            // pressUvozi is queued so that it runs inside QApplication::exec. That call returns
            // only when the program ends its event loop.
            QTimer::singleShot(0, [&] { shown = pressUvozi(file, ticks, true); });
            rc = QApplication::exec();
            // The time is measured from the signal to the end of the event loop.
            elapsed = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
            EXPECT_TRUE(signalExit.requested());
        }
        EXPECT_EQ(rc, 0);
        // If the import ended before the condition held, no signal was sent and the timing check
        // means nothing.
        ASSERT_GE(elapsed, 0) << "no signal was sent: the import ended first";
        EXPECT_LT(elapsed, 2000);
        EXPECT_EQ(shown, QStringList{kQuestion}) << "neither success nor an error is shown";
        EXPECT_TRUE(data->errors().isEmpty()) << data->errors().join('\n').toStdString();
        EXPECT_TRUE(!form || !form->isVisible());

        EXPECT_EQ(committedRows("SDRZAVE", "NAZIV"),
                  (c.withCountries ? QStringList{"Slovenija", "Hrvaška", "Črna gora"} : QStringList{}));
        dbform->Server->commitRetaining(); // nothing of the orders' step is left to commit
        // Count and generator match the values read before the import: the deletion, the copied
        // rows and the keys were all rolled back.
        EXPECT_EQ(committedText(before), ordersBefore);
        EXPECT_EQ(committedCount("SELECT COUNT(*) FROM DOBRAZCI WHERE PLACNIK_NAZIV = 'Obstoječi obrazec'"),
                  c.ordersOfTheUser);

        // The file is sound: validated with the program's connection closed.
        dbform->Server->disconnect();
        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", data->databasePath()});
        // A full validation may take long, so up to 120 seconds are allowed before the test fails.
        ASSERT_TRUE(gfix.waitForFinished(120000));
        const QString report = QString::fromUtf8(gfix.readAll()).trimmed();
        EXPECT_EQ(gfix.exitCode(), 0) << report.toStdString();
        // The test requires both exit code 0 and no output at all.
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();
        dbform->Server->connect();
    }
}

// The server ends while the partners are read: the step says so in Slovenian, without the engine's
// English, and is rolled back; the countries before it stay, and the dead connection is closed.
TEST_F(UvoziTest, ServerLostMidwayIsSaidInSlovenianAndItsStepRolledBack)
{
    // A server of the test's own, with the same password as the shared one, can be killed without
    // harming the shared old database.
    TestFirebirdServer own(server->password());
    const QString file = own.databasePath(QStringLiteral("IZGUBLJENA.GDB"));
    // The file holds only countries and 5000 partners.
    own.createDatabase(
        file, QStringList{kOldSchema[0], kOldSchema[4]} + kOldRows.mid(0, 3) +
                  QStringList{"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
                              "INSERT INTO PARTNERJI VALUES (: I, 'Partner ' || : I, NULL, NULL, NULL, "
                              "'SI', NULL, NULL, NULL, NULL); I = I + 1; END END"});
    // Only the port changes. SetUp already set the password, and it matches this server's.
    dbform->UvozDB->setPort(own.port());
    const int countries = committedCount("SELECT COUNT(*) FROM SDRZAVE");
    const int partners = committedCount("SELECT COUNT(*) FROM SPARTNERJI");
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The server is killed only once the partners step is running and has copied more than 100
        // rows beyond those already there.
        if (form->busy() && dbform->Partnerji->active() && dbform->Partnerji->recordCount() > partners + 100)
            own.kill();
    });
    watch.start();
    // Deletion is off, so no question is asked. The failure goes to data->errors(), not to the
    // dialog, so nothing is shown.
    EXPECT_EQ(pressUvozi(file, {form->ChkDrzave, form->ChkPartnerji}, false), QStringList{});
    watch.stop();
    ASSERT_FALSE(own.running()) << "the import ended before the server was stopped";
    ASSERT_EQ(data->errors().size(), 1);
    const QString error = data->errors().takeFirst();
    EXPECT_TRUE(error.startsWith("Uvoz iz tabele PARTNERJI stare baze se je ustavil pri "))
        << error.toStdString();
    EXPECT_TRUE(
        error.contains(": povezava s strežnikom Firebird, ki bere staro bazo, je prekinjena: strežnik se "
                       "je ustavil ali ni več dosegljiv.\n\nUvoz te tabele je preklican"))
        << error.toStdString();
    // No text of the engine's English message may pass into what the user reads.
    EXPECT_FALSE(error.contains("connection")) << error.toStdString();
    // Without deletion, the three countries are added to those already there and stay committed.
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SDRZAVE"), countries + 3);
    dbform->Server->commitRetaining();
    // After committing, the partner count is unchanged, so the rows copied before the kill were
    // rolled back.
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SPARTNERJI"), partners);
    EXPECT_FALSE(dbform->UvozDB->connected());
    EXPECT_TRUE(form->cxButton2->isEnabled());
}

TEST_F(UvoziTest, FailedConnectionSaysWhyAndDeletesNothing)
{
    // The file is 400 repeated lines of text under a database name, so the server finds the file
    // but cannot open it.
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
         "Na tem računalniku ne teče strežnik Firebird, ki bi sprejemal povezave na vratih 1: namestite ga "
         "ali "
         "zaženite."},
        {"wrong password", [] { dbform->UvozDB->setPassword("napačno"); }, oldDatabase,
         "Strežnik Firebird je zavrnil prijavo: geslo uporabnika SYSDBA ni pravilno."},
        {"no such file", [] {}, server->databasePath("NI.GDB"),
         "Datoteke " + server->databasePath("NI.GDB") + " ni."},
        {"not a database", [] {}, notADatabase.fileName(),
         "Datoteka " + notADatabase.fileName() +
             " ni podatkovna zbirka, ki bi jo strežnik Firebird znal odpreti."},
    };
    const int countries = committedCount("SELECT COUNT(*) FROM SDRZAVE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The port and password are restored before each case, since the previous case may have
        // changed either.
        dbform->UvozDB->setPort(server->port());
        dbform->UvozDB->setPassword(server->password());
        c.arrange();
        const QStringList shown = pressUvozi(c.file, {form->ChkDrzave}, true);
        // The texts expected are the question, then one message made of a fixed first line and the
        // reason.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0], kQuestion);
        // in Slovenian only, and whole in the message dialog
        EXPECT_EQ(shown[1], "Povezava do uvozne baze ni možna.\n" + c.reason);
        EXPECT_TRUE(showsWholeText(SOpozorilo->Label1)) << shown[1].toStdString();
        EXPECT_FALSE(dbform->UvozDB->connected());
        // The countries are unchanged although deletion was confirmed. The connection is tried and
        // fails before anything is deleted.
        EXPECT_EQ(committedCount("SELECT COUNT(*) FROM SDRZAVE"), countries);
        EXPECT_TRUE(form->isVisible());
    }
    // and the user may choose again
    dbform->UvozDB->setPort(server->port());
    dbform->UvozDB->setPassword(server->password());
    // The same form must then import normally from the shared old database.
    EXPECT_EQ(pressUvozi(oldDatabase, {form->ChkDrzave}, false), QStringList{kDone});
}

TEST_F(UvoziTest, IzhodAndEscCloseAndReleaseTheForm)
{
    // The form is left once with the Izhod button and once with Escape.
    const std::function<void(TOUvozi*)> ways[] = {[](TOUvozi* f) { click(f->cxButton1); },
                                                  [](TOUvozi* f) { QTest::keyClick(f, Qt::Key_Escape); }};
    for (const auto& leave : ways) {
        // The form is made through the global OUvozi, since the form is expected to reset that
        // pointer when it is released.
        OUvozi = new TOUvozi;
        OUvozi->show();
        QPointer<TOUvozi> shown = OUvozi;
        leave(OUvozi);
        // The deletion is posted as a deferred delete. It is delivered here because the test runs
        // no event loop of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shown);
        // Once the form is gone, the global pointer must be null as well, so no later code can
        // reach a freed form.
        EXPECT_EQ(OUvozi, nullptr);
    }
}

} // namespace
