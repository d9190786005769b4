// Figures for the import from the previous version's database: N old orders, every one complete for
// the UPN QR code, taken over through a Firebird server of the benchmark's own into a fresh copy of
// the template database, against the bare work in the same run: the same rows read from the server,
// the N symbols encoded and the rows written with one prepared insert, one commit.
//   import, symbols rendered in the loop:            target ratio <= 1.3
//   import, symbols rendered on worker threads ahead: target ratio <= 0.5
// While the import runs, another window's timer ticks every 5 ms and the events are served as the
// form serves them; the largest gap between two ticks is the longest time the windows could not
// repaint. The commit of the bare inserts and a reopen of the orders dataset are timed on their own.
// Usage: bench_previous [orders]   (run with QT_QPA_PLATFORM=offscreen)

#include "TestFirebirdServer.h"
#include "app/dbfrm.h"
#include "common/upnqr.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "previous/previousimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const QString kOldTable = QStringLiteral(
    "CREATE TABLE OBRAZCI (ID INTEGER, Polog SMALLINT, Dvig SMALLINT, Izjava BOOLEAN, Nujno BOOLEAN, "
    "Znesek DOUBLE PRECISION, Namen_koda VARCHAR(4), Namen VARCHAR(42), Datum_placila TIMESTAMP, "
    "Prejemnik_bic VARCHAR(11), Prejemnik_iban VARCHAR(34), Prejemnik_naziv VARCHAR(33), "
    "Prejemnik_naslov VARCHAR(33), Prejemnik_postna VARCHAR(10), Prejemnik_kraj VARCHAR(33), "
    "Prejemnik_drzava VARCHAR(40), Prejemnik_referenca_model VARCHAR(4), Prejemnik_referenca VARCHAR(22), "
    "Placnik_iban VARCHAR(34), Placnik_naziv VARCHAR(33), Placnik_naslov VARCHAR(33), "
    "Placnik_postna VARCHAR(10), Placnik_kraj VARCHAR(33), Placnik_referenca_model VARCHAR(4), "
    "Placnik_referenca VARCHAR(22))");

// N different complete orders, made by the server itself (": I" names the block's variable; the
// data layer would take ":I" for a parameter of its own).
QString fillOrders(int n)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
               "INSERT INTO OBRAZCI VALUES (: I, MOD(: I, 2), 0, TRUE, FALSE, 10 + MOD(: I, 997) + MOD(: I, "
               "100) / 100.0, "
               "'GDSV', 'Plačilo računa št. ' || : I || ' za čevlje', DATEADD(MOD(: I, 365) DAY TO DATE "
               "'2024-01-01'), "
               "'LJBASI2X', 'SI56 1910 0000 0123 438', 'Čevljarstvo Šoštanj d.o.o.', 'Žalska cesta ' || "
               "MOD(: I, 90), "
               "'3325', 'Šoštanj', 'Slovenija', 'SI12', '' || (100000 + : I), 'SI56 0201 0001 2345 678', "
               "'Čedomir Žnidaršič ' || : I, 'Ulica škofa Žiže ' || MOD(: I, 50), '1000', 'Ljubljana', "
               "'SI00', "
               "'' || : I); I = I + 1; END END")
        .arg(n);
}

void copyTemplate(const QString& path)
{
    QFile::remove(path);
    QFile::copy(QStringLiteral(TRIVELNIK_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// The import of the orders with deletion, as "Uvozi" runs it; milliseconds.
double importMs(const TestFirebirdServer& server, const QString& old, const QString& folder, bool ahead)
{
    copyTemplate(folder + QStringLiteral("Database.GDB"));
    Tdbform::setProgramFolderForTesting(folder);
    Tdbform data;
    dbform = &data;
    data.DataModuleCreate();
    data.UvozDB->setPort(server.port());
    data.UvozDB->setPassword(server.password());
    QElapsedTimer t;
    t.start();
    const QString failure = previous::ConnectPreviousDatabase(old);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        std::exit(1);
    }
    previous::ImportRequest request;
    request.steps[static_cast<size_t>(previous::Step::Obrazci)] = true;
    request.deleteFirst = true;
    request.renderAhead = ahead;
    // Another window with a timer, as a window that repaints would have.
    QWidget other;
    other.show();
    QTimer tick;
    tick.setInterval(5);
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        other.update();
    });
    tick.start();
    sinceTick.start();
    previous::RunImport(request, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
    const double ms = t.nsecsElapsed() / 1e6;
    // The gap that the import's end leaves open: from the last tick to its return.
    const qint64 atTheEnd = sinceTick.elapsed();
    tick.stop();
    QElapsedTimer reopen;
    reopen.start();
    data.Obrazci->close();
    data.Obrazci->open();
    const qint64 reopenMs = reopen.elapsed();
    std::printf("  (%s: %d orders stored, longest gap between another window's timer ticks %lld ms: %lld ms "
                "while the rows were copied and committed, %lld ms at the end, where the orders dataset is "
                "opened again; a reopen of the orders dataset alone %lld ms)\n",
                ahead ? "ahead" : "in the loop", data.Obrazci->recordCount(),
                static_cast<long long>(std::max(longest, atTheEnd)), static_cast<long long>(longest),
                static_cast<long long>(atTheEnd), static_cast<long long>(reopenMs));
    dbform = nullptr;
    return ms;
}

// The same reads, encodes and prepared inserts without the datasets' bookkeeping; milliseconds.
double bareMs(const TestFirebirdServer& server, const QString& old, const QString& folder)
{
    copyTemplate(folder + QStringLiteral("Database.GDB"));
    db::Connection own;
    own.setDatabase(folder + QStringLiteral("Database.GDB"));
    own.connect();
    QElapsedTimer t;
    t.start();
    db::Connection remote;
    remote.setServer(QStringLiteral("localhost"));
    remote.setPort(server.port());
    remote.setPassword(server.password());
    remote.setDatabase(old);
    remote.connect();
    db::Query read(&remote);
    read.setTableName(QStringLiteral("OBRAZCI"));
    read.open();
    const QStringList columns = {"POLOG",
                                 "DVIG",
                                 "IZJAVA",
                                 "NUJNO",
                                 "ZNESEK",
                                 "NAMEN_KODA",
                                 "NAMEN",
                                 "DATUM_PLACILA",
                                 "PREJEMNIK_BIC",
                                 "PREJEMNIK_IBAN",
                                 "PREJEMNIK_NAZIV",
                                 "PREJEMNIK_NASLOV",
                                 "PREJEMNIK_POSTNA",
                                 "PREJEMNIK_KRAJ",
                                 "PREJEMNIK_DRZAVA",
                                 "PREJEMNIK_REFERENCA_MODEL",
                                 "PREJEMNIK_REFERENCA",
                                 "PLACNIK_IBAN",
                                 "PLACNIK_NAZIV",
                                 "PLACNIK_NASLOV",
                                 "PLACNIK_POSTNA",
                                 "PLACNIK_KRAJ",
                                 "PLACNIK_REFERENCA_MODEL",
                                 "PLACNIK_REFERENCA"};
    QStringList all =
        QStringList{"ID"} + columns + QStringList{"DATE_CREATE", "DATE_CHANGE", "QRCODE_STR", "QRCODE_IMG"};
    db::Query insert(&own);
    insert.setSql(
        QStringLiteral("INSERT INTO DOBRAZCI (%1) VALUES (:%2)").arg(all.join(", "), all.join(", :")));
    std::vector<db::Field*> in;
    for (const QString& c : columns)
        in.push_back(&read.fieldByName(c));
    const auto text = [&](const char* name) { return read.fieldByName(QLatin1String(name)).asString(); };
    const QDateTime now = QDateTime::currentDateTime();
    int id = 0;
    for (read.first(); !read.eof(); read.next()) {
        UpnQrOrder o;
        o.payerName = text("PLACNIK_NAZIV");
        o.payerStreet = text("PLACNIK_NASLOV");
        o.payerPostCode = text("PLACNIK_POSTNA");
        o.payerPlace = text("PLACNIK_KRAJ");
        o.amount = read.fieldByName(QStringLiteral("ZNESEK")).asFloat();
        o.purposeCode = text("NAMEN_KODA");
        o.purpose = text("NAMEN");
        o.deadline = read.fieldByName(QStringLiteral("DATUM_PLACILA")).asDate();
        o.recipientIban = text("PREJEMNIK_IBAN");
        o.recipientModel = text("PREJEMNIK_REFERENCA_MODEL");
        o.recipientReference = text("PREJEMNIK_REFERENCA");
        o.recipientName = text("PREJEMNIK_NAZIV");
        o.recipientStreet = text("PREJEMNIK_NASLOV");
        o.recipientPostCode = text("PREJEMNIK_POSTNA");
        o.recipientPlace = text("PREJEMNIK_KRAJ");
        const QString payload = FormatUpnQrPayload(o);
        const QByteArray symbol = RenderUpnQrSymbol(payload);
        insert.paramByName(QStringLiteral("ID")).setValue(++id);
        for (size_t c = 0; c < in.size(); ++c)
            insert.paramByName(columns[static_cast<qsizetype>(c)]).setValue(in[c]->value());
        insert.paramByName(QStringLiteral("POLOG")).setValue(in[0]->asInteger());
        insert.paramByName(QStringLiteral("IZJAVA")).setValue(in[2]->asBoolean() ? 1 : 0);
        insert.paramByName(QStringLiteral("NUJNO")).setValue(in[3]->asBoolean() ? 1 : 0);
        insert.paramByName(QStringLiteral("DATE_CREATE")).setValue(now);
        insert.paramByName(QStringLiteral("DATE_CHANGE")).setValue(now);
        insert.paramByName(QStringLiteral("QRCODE_STR")).setValue(payload);
        insert.paramByName(QStringLiteral("QRCODE_IMG")).setValue(symbol);
        insert.execute();
    }
    QElapsedTimer commit;
    commit.start();
    own.commitRetaining();
    std::printf("  (bare: the commit of %d inserts alone %lld ms)\n", id,
                static_cast<long long>(commit.elapsed()));
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const int orders = argc > 1 ? std::atoi(argv[1]) : 100000;
    ui::Application app(argc, argv);
    TestFirebirdServer server;
    const QString old = server.databasePath(QStringLiteral("STARA.GDB"));
    server.createDatabase(old, {kOldTable, fillOrders(orders)});
    QTemporaryDir folder;
    const QString dir = folder.path() + QLatin1Char('/');

    const double bare = bareMs(server, old, dir);
    const double inLoop = importMs(server, old, dir, false);
    const double ahead = importMs(server, old, dir, true);
    std::printf("bare work for %d orders (read, encode, prepared insert): %.0f ms\n", orders, bare);
    std::printf("import, symbols rendered in the loop: %.0f ms; ratio %.2f (target <= 1.3)\n", inLoop,
                inLoop / bare);
    std::printf("import, symbols rendered ahead on %u threads: %.0f ms; ratio %.2f (target <= 0.5)\n",
                std::thread::hardware_concurrency(), ahead, ahead / bare);
    return 0;
}
