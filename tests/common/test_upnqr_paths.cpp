// One table of orders taken in by the three ways an order arrives: the entry form's "Potrdi", the CSV
// import (symbols rendered row by row and ahead) and the import from the previous version's database
// (on a Firebird server of the test's own, symbols rendered in the loop and ahead). Each order gets the
// same QR code, or none, whichever way it came, and that code is the one the rule gives.

#include "LocaleScope.h"
#include "TestFirebirdServer.h"
#include "WindowTest.h"
#include "app/dbfrm.h"
#include "common/upnqrstore.h"
#include "import/importrun.h"
#include "orders/obrazci_vpis.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "previous/previousimport.h"

#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// An order as the three ways are given it: texts, the amount and the date.
struct Order
{
    // Label that failure messages use to name the order.
    const char* what;
    const char* payerName;
    const char* payerStreet;
    const char* payerPost;
    const char* payerPlace;
    // An empty optional means no amount: a null column in the form and the old database, a
    // non-numeric field in the CSV.
    std::optional<double> amount;
    const char* purposeCode;
    const char* purpose;
    const char* iban;
    const char* model;
    const char* reference;
    const char* name;
    const char* street;
    const char* post;
    const char* place;
    const char* country;
    bool code; // whether the rule gives it a QR code
};

// SI99 without a reference gets a code but SI00 does not. An empty country, a missing amount and
// an amount of 1e9 give none, while an amount of 0 does. The last row has blanks around its texts
// and a payer post code and place of one blank each.
const Order kOrders[] = {
    {"complete", "Ana Novak", "Pot 1", "1000", "Ljubljana", 1234.5, "OTHR", "Račun 7",
     "SI56 1910 0000 0123 438", "SI12", "123455", "Žaga d.o.o.", "Cesta 2", "2000", "Maribor", "Slovenija",
     true},
    {"SI99 without a reference", "Bor", "Pot 2", "1000", "Ljubljana", 10, "GDSV", "Dar",
     "SI56191000000123438", "SI99", "", "Eva", "Trg 3", "3325", "Šoštanj", "Slovenija", true},
    {"SI00 without a reference", "Bor", "Pot 2", "1000", "Ljubljana", 10, "GDSV", "Dar",
     "SI56191000000123438", "SI00", "", "Eva", "Trg 3", "3325", "Šoštanj", "Slovenija", false},
    {"no country", "Cene", "Pot 3", "1000", "Ljubljana", 5, "OTHR", "Najem", "SI56191000000123438", "SI00",
     "1", "Eva", "Trg 3", "3325", "Šoštanj", "", false},
    {"an amount of 0", "Dana", "Pot 4", "1000", "Ljubljana", 0.0, "OTHR", "Nič", "SI56191000000123438",
     "SI00", "2", "Eva", "Trg 3", "3325", "Šoštanj", "Slovenija", true},
    {"no amount", "Dana", "Pot 4", "1000", "Ljubljana", std::nullopt, "OTHR", "Nič", "SI56191000000123438",
     "SI00", "2", "Eva", "Trg 3", "3325", "Šoštanj", "Slovenija", false},
    {"an amount too large for the code", "Ema", "Pot 5", "1000", "Ljubljana", 1e9, "OTHR", "Veliko",
     "SI56191000000123438", "SI00", "3", "Eva", "Trg 3", "3325", "Šoštanj", "Slovenija", false},
    {"blanks around the texts, a place of blanks", " Franc ", "Pot 6 ", " ", " ", 7.25, "OTHR", " Za  vse ",
     "SI56191000000123438", "RF", "18539007547034", "Eva", "Trg 3", "3325", "Šoštanj", "Slovenija", true},
};

// One payment date shared by every way: the column value, the CSV text and the SQL timestamp all
// give this day.
const QDate kDate(2024, 3, 1);

// The code each way stored, by the order's place in the table.
using Codes = std::vector<UpnQrCode>;

class UpnQrPaths : public WindowTest
{
protected:
    void TearDown() override
    {
        // Rolls back whatever the test left open before the base class tears the window down.
        dbform->Server->rollbackRetaining();
        WindowTest::TearDown();
    }

    // The stored codes in key order; the orders are removed again (committed), for the next way.
    Codes storedCodes()
    {
        Codes codes;
        {
            // The query sits in its own block so it is closed before the rollback and the delete
            // run.
            db::Query q(dbform->Server);
            q.setSql(QStringLiteral("Select QRCODE_STR, QRCODE_IMG From DObrazci Order By ID"));
            q.open();
            // Ordering by ID keeps the codes in insertion order, so index i belongs to kOrders[i].
            for (q.first(); !q.eof(); q.next())
                codes.push_back(
                    {q.fieldByName("QRCODE_STR").asString(), q.fieldByName("QRCODE_IMG").asBytes()});
        }
        dbform->Server->rollbackRetaining();
        // Emptying the table lets the next way's rows be read alone and in the same order.
        exec("Delete From DObrazci");
        return codes;
    }

    // Alive through each test, so every way runs under the locale ui::programLocale gives for the
    // C locale.
    LocaleScope locale{ui::programLocale(QLocale::c())};
};

UpnQrOrder Expected(const Order& o)
{
    // The order the rule is applied to directly, with the shared date, so MakeUpnQrCode on it
    // gives the code each way must have stored.
    UpnQrOrder q;
    q.payerName = QString::fromUtf8(o.payerName);
    q.payerStreet = QString::fromUtf8(o.payerStreet);
    q.payerPostCode = QString::fromUtf8(o.payerPost);
    q.payerPlace = QString::fromUtf8(o.payerPlace);
    q.amount = o.amount;
    q.purposeCode = QString::fromUtf8(o.purposeCode);
    q.purpose = QString::fromUtf8(o.purpose);
    q.deadline = kDate;
    q.recipientIban = QString::fromUtf8(o.iban);
    q.recipientModel = QString::fromUtf8(o.model);
    q.recipientReference = QString::fromUtf8(o.reference);
    q.recipientName = QString::fromUtf8(o.name);
    q.recipientStreet = QString::fromUtf8(o.street);
    q.recipientPostCode = QString::fromUtf8(o.post);
    q.recipientPlace = QString::fromUtf8(o.place);
    q.recipientCountry = QString::fromUtf8(o.country);
    return q;
}

// The columns of the order and their values, as the entry form's editors write them.
std::vector<std::pair<const char*, QVariant>> Columns(const Order& o)
{
    // An empty C string becomes a null value, as an empty editor leaves its column, rather than an
    // empty text.
    const auto text = [](const char* t) { return *t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
    return {
        {"PLACNIK_NAZIV", text(o.payerName)},
        {"PLACNIK_NASLOV", text(o.payerStreet)},
        {"PLACNIK_POSTNA", text(o.payerPost)},
        {"PLACNIK_KRAJ", text(o.payerPlace)},
        {"ZNESEK", o.amount ? QVariant(*o.amount) : QVariant()},
        {"NAMEN_KODA", text(o.purposeCode)},
        {"NAMEN", text(o.purpose)},
        {"DATUM_PLACILA", QVariant(kDate)},
        {"PREJEMNIK_IBAN", text(o.iban)},
        {"PREJEMNIK_REFERENCA_MODEL", text(o.model)},
        {"PREJEMNIK_REFERENCA", text(o.reference)},
        {"PREJEMNIK_NAZIV", text(o.name)},
        {"PREJEMNIK_NASLOV", text(o.street)},
        {"PREJEMNIK_POSTNA", text(o.post)},
        {"PREJEMNIK_KRAJ", text(o.place)},
        {"PREJEMNIK_DRZAVA", text(o.country)},
    };
}

TEST_F(UpnQrPaths, OneTableOfOrdersTheSameCodeWhicheverWayItCame)
{
    std::vector<std::pair<std::string, Codes>> ways;

    // The entry form: the values in the row, "Potrdi".
    db::Query* orders = dbform->Obrazci;
    if (!orders->active())
        orders->open();
    for (const Order& o : kOrders) {
        // The row is appended to the shared Obrazci dataset and filled before the form exists. The
        // form's confirm button then has to post it, which is checked by the dataset no longer
        // editing.
        orders->append();
        for (const auto& [column, value] : Columns(o))
            orders->fieldByName(QLatin1String(column)).setValue(value);
        QPointer<TDObrazci_vpis> form = new TDObrazci_vpis;
        form->cxButton2Click();
        EXPECT_FALSE(orders->editing()) << o.what;
        // Through the QPointer, this delete does nothing if the click has already destroyed the
        // form.
        delete form.data();
    }
    ways.emplace_back("the entry form", storedCodes());

    // The CSV import: one line per order, each column mapped to its edit.
    QByteArray csv;
    for (const Order& o : kOrders) {
        // Written with two decimals in the current locale and its group separators removed,
        // leaving only the decimal separator for the import to read. An order without an amount
        // gets the text abc.
        QString amount = o.amount ? QLocale().toString(*o.amount, 'f', 2) : QStringLiteral("abc");
        const QStringList fields = {QString::fromUtf8(o.payerName),
                                    QString::fromUtf8(o.payerStreet),
                                    QString::fromUtf8(o.payerPost),
                                    QString::fromUtf8(o.payerPlace),
                                    amount.remove(QLocale().groupSeparator()),
                                    QString::fromUtf8(o.purposeCode),
                                    QString::fromUtf8(o.purpose),
                                    QStringLiteral("01.03.2024"),
                                    QString::fromUtf8(o.iban),
                                    QString::fromUtf8(o.model),
                                    QString::fromUtf8(o.reference),
                                    QString::fromUtf8(o.name),
                                    QString::fromUtf8(o.street),
                                    QString::fromUtf8(o.post),
                                    QString::fromUtf8(o.place),
                                    QString::fromUtf8(o.country)};
        // Fields are joined by semicolons and each row ends with CR LF, encoded as UTF-8 to match
        // options.Utf8.
        csv += fields.join(u';').toUtf8() + "\r\n";
    }
    const QString path = data->folder() + "nalogi.csv";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
    ImportOptions options;
    options.FileName = path;
    options.Separator = u';';
    options.Utf8 = true;
    const char* const keys[] = {"edtPlacnikIme",
                                "edtPlacnikNaslov",
                                "edtPlacnikPostna",
                                "edtPlacnikKraj",
                                "edtZnesekPlain",
                                "edtKodaNamena",
                                "edtNamen",
                                "edtDatum",
                                "edtPrejemnikIBAN",
                                "edtPrejemnikReferenca1Plain",
                                "edtPrejemnikReferenca2Plain",
                                "edtPrejemnikIme",
                                "edtPrejemnikNaslov",
                                "edtPrejemnikPostna",
                                "edtPrejemnikKraj",
                                "edtPrejemnikDrzava"};
    // Each edit takes the column of the same index, so keys must stay in the order of the fields
    // above.
    for (int i = 0; i < int(std::size(keys)); ++i)
        *options.Mapping.Text(keys[i]) = QStringLiteral("[Stolpec-%1]").arg(i);
    // Observer that ignores the start, findings and progress of the import.
    struct Quiet : ImportObserver
    {
        void Started(int) override {}
        void Finding(const QString&) override {}
        void Progress(int, int) override {}
    } quiet;
    // Runs once without render threads and once with two. Each run must import every row, and
    // storedCodes empties the table before the next run.
    for (const int threads : {0, 2}) {
        options.RenderThreads = threads;
        EXPECT_EQ(RunCsvImport(options, quiet), int(std::size(kOrders)));
        ways.emplace_back("the CSV import with " + std::to_string(threads) + " threads", storedCodes());
    }

    // The previous version's database.
    TestFirebirdServer server;
    const QString old = server.databasePath(QStringLiteral("STARA.GDB"));
    QStringList statements = {
        "CREATE TABLE OBRAZCI (ID INTEGER, Polog SMALLINT, Dvig SMALLINT, Izjava SMALLINT, Nujno SMALLINT, "
        "Znesek DOUBLE PRECISION, Namen_koda VARCHAR(4), Namen VARCHAR(42), Datum_placila TIMESTAMP, "
        "Prejemnik_bic VARCHAR(11), Prejemnik_iban VARCHAR(34), Prejemnik_naziv VARCHAR(33), "
        "Prejemnik_naslov VARCHAR(33), Prejemnik_postna VARCHAR(10), Prejemnik_kraj VARCHAR(33), "
        "Prejemnik_drzava VARCHAR(40), Prejemnik_referenca_model VARCHAR(4), Prejemnik_referenca "
        "VARCHAR(22), Placnik_iban VARCHAR(34), Placnik_naziv VARCHAR(33), Placnik_naslov VARCHAR(33), "
        "Placnik_postna VARCHAR(10), Placnik_kraj VARCHAR(33), Placnik_referenca_model VARCHAR(4), "
        "Placnik_referenca VARCHAR(22))"};
    int id = 0;
    for (const Order& o : kOrders) {
        // Quotes a text for SQL, doubling apostrophes; an empty text becomes NULL.
        const auto text = [](const char* t) {
            return *t ? QStringLiteral("'%1'").arg(QString::fromUtf8(t).replace('\'', "''"))
                      : QStringLiteral("NULL");
        };
        // The two single arg calls fill %1 and %2. Each multi-argument call then replaces the
        // lowest remaining markers in order, %3 to %9 and then %10 to %16, matching the column
        // list. QString::number writes the amount with a point whatever the locale.
        statements << QStringLiteral(
                          "INSERT INTO OBRAZCI (ID, Znesek, Namen_koda, Namen, Datum_placila, "
                          "Prejemnik_iban, Prejemnik_naziv, Prejemnik_naslov, Prejemnik_postna, "
                          "Prejemnik_kraj, Prejemnik_drzava, Prejemnik_referenca_model, "
                          "Prejemnik_referenca, Placnik_naziv, Placnik_naslov, Placnik_postna, "
                          "Placnik_kraj) VALUES (%1, %2, %3, %4, '2024-03-01 00:00:00', %5, %6, %7, "
                          "%8, %9, %10, %11, %12, %13, %14, %15, %16)")
                          .arg(++id)
                          .arg(o.amount ? QString::number(*o.amount, 'f', 2) : QStringLiteral("NULL"))
                          .arg(text(o.purposeCode), text(o.purpose), text(o.iban), text(o.name),
                               text(o.street), text(o.post), text(o.place))
                          .arg(text(o.country), text(o.model), text(o.reference), text(o.payerName),
                               text(o.payerStreet), text(o.payerPost), text(o.payerPlace));
    }
    server.createDatabase(old, statements);
    // The import connection is pointed at the test's own server first. An empty string from
    // ConnectPreviousDatabase is taken as success.
    dbform->UvozDB->setPort(server.port());
    dbform->UvozDB->setPassword(server.password());
    ASSERT_EQ(previous::ConnectPreviousDatabase(old), QString());
    for (const bool ahead : {false, true}) {
        previous::ImportRequest request;
        // Only the orders step is requested, once with symbols rendered in the loop and once
        // ahead.
        request.steps[int(previous::Step::Obrazci)] = true;
        request.deleteFirst = true;
        request.renderAhead = ahead;
        previous::RunImport(request);
        ways.emplace_back(std::string("the previous version's database, symbols ") +
                              (ahead ? "ahead" : "in the loop"),
                          storedCodes());
    }
    dbform->UvozDB->disconnect();

    for (const auto& [way, codes] : ways) {
        // Every way must store one code per order.
        ASSERT_EQ(codes.size(), std::size(kOrders)) << way;
        for (size_t i = 0; i < codes.size(); ++i) {
            const Order& o = kOrders[i];
            const UpnQrCode expected = MakeUpnQrCode(Expected(o));
            // The expected payload is empty exactly for the orders marked without a code, and each
            // way's payload and symbol must equal the expected ones byte for byte.
            EXPECT_EQ(!expected.payload.isEmpty(), o.code) << o.what;
            EXPECT_EQ(codes[i].payload, expected.payload) << way << ": " << o.what;
            EXPECT_EQ(codes[i].symbol, expected.symbol) << way << ": " << o.what;
        }
    }
    // the place line of the order with blanks for its payer's post code and place is empty
    EXPECT_EQ(ways[0].second.back().payload.section(u'\n', 7, 7), "");
    EXPECT_EQ(ways[0].second.back().payload.section(u'\n', 5, 5), "Franc");
}

} // namespace
