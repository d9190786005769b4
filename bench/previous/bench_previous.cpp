// Figures for the import from the previous version's database: N old orders, every one complete for
// the UPN QR code, taken over through a Firebird server of the benchmark's own into a fresh copy of
// the template database, against the bare work in the same run: the same rows read from the server,
// the N symbols encoded and the rows written with one prepared insert, one commit.
//   import, symbols rendered in the loop:            target ratio <= 1.3
//   import, symbols rendered on worker threads ahead: target ratio <= 0.5
// While the import runs, another window's timer ticks every 5 ms and the events are served as the
// form serves them; the largest gap between two ticks is the longest time the windows could not
// repaint. The commit of the bare inserts and a reopen of the orders dataset that reads every order at
// once are timed on their own.
//
// Then the program as the user runs it: the main window shows its orders, its command opens the
// import form, the form imports the orders (with deletion) and is closed, and the main window reads
// its orders again. A timer due at every turn of the event loop gives the longest turn (the longest
// time input and painting waited) while the rows are copied and committed, and from the end of the
// copy until the main window has read every order again; beside them the longest turn of the same
// program idle for two seconds, the floor that the machine itself puts under them.
// Usage: bench_previous [orders] [program]   (run with QT_QPA_PLATFORM=offscreen; "program" runs the
// last part alone)

#include "TestFirebirdServer.h"
#include "app/ProgramMain.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/upnqr.h"
#include "orders/mainfrm.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"
#include "previous/previousimport.h"
#include "previous/uvozi.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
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
    previous::RunImport(request, [] { QCoreApplication::processEvents(); });
    const double ms = t.nsecsElapsed() / 1e6;
    // The gap that the import's end leaves open: from the last tick to its return.
    const qint64 atTheEnd = sinceTick.elapsed();
    tick.stop();
    QElapsedTimer reopen;
    reopen.start();
    data.Obrazci->close();
    data.Obrazci->setReadInSlices(false); // the import reads them in slices: here all at once
    data.Obrazci->open();
    const qint64 reopenMs = reopen.elapsed();
    std::printf("  (%s: %d orders stored, longest gap between another window's timer ticks %lld ms: %lld ms "
                "while the rows were copied and committed, %lld ms at the end, where the orders dataset is "
                "opened again in slices; a reopen of the orders dataset reading every order at once %lld "
                "ms)\n",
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

// The longest turn of the event loop, in milliseconds, by what was going on when it began.
class Turns
{
public:
    enum Phase
    {
        Other,
        Copy,  // the import form copies and commits rows
        After, // from the end of the copy until every order is read again
        PhaseCount
    };
    explicit Turns(std::function<Phase()> phase) : m_phase(std::move(phase))
    {
        m_tick.setInterval(0);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 gap = m_since.restart();
            m_longest[m_last] = std::max(m_longest[m_last], gap);
            m_last = m_phase();
        });
        m_since.start();
        m_tick.start();
    }
    qint64 longest(Phase p) const { return m_longest[p]; }

private:
    std::function<Phase()> m_phase;
    QTimer m_tick;
    QElapsedTimer m_since;
    Phase m_last = Other;
    qint64 m_longest[PhaseCount] = {};
};

template <class Done>
void serveUntil(Done done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The import as the user runs it from the main window; prints its figures.
void programRun(const TestFirebirdServer& server, const QString& old, const QString& folder)
{
    copyTemplate(folder + QStringLiteral("Database.GDB"));
    Tdbform::setProgramFolderForTesting(folder);
    ui::setErrorSink(
        [](const QString& m) { std::fprintf(stderr, "error shown: %s\n", m.toUtf8().constData()); });
    CreateStartObjects();
    mainform->show();
    const auto allRead = [] { return dbform->Obrazci->active() && !dbform->Obrazci->reading(); };
    serveUntil(allRead, 60000);
    dbform->UvozDB->setPort(server.port());
    dbform->UvozDB->setPassword(server.password());

    qint64 idle = 0;
    {
        Turns turns([] { return Turns::Copy; });
        serveUntil([] { return false; }, 2000);
        idle = turns.longest(Turns::Copy);
    }

    bool started = false, finished = false, closing = false;
    QElapsedTimer copy, after;
    // Answers the question and the message, ticks the orders and deletion, and closes the form when the
    // import has ended, as the user would.
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (SOpozorilo->isVisible()) {
            if (SOpozorilo->Label1->text() == QStringLiteral("Uvoz je uspešno zaključen!"))
                finished = true;
            (SOpozorilo->Bitbtn1->isVisible() ? SOpozorilo->Bitbtn1 : SOpozorilo->bitbtn2)->click();
            return;
        }
        if (OUvozi && OUvozi->isVisible() && !started) {
            started = true;
            OUvozi->ChkObrazci->setChecked(true);
            OUvozi->ChkBrisanje->setChecked(true);
            ui::FileDialog::setNextFileName(old);
            QMetaObject::invokeMethod(OUvozi->cxButton2, &QPushButton::click, Qt::QueuedConnection);
            return;
        }
        if (OUvozi && finished && !closing) {
            closing = true;
            QMetaObject::invokeMethod(OUvozi->cxButton1, &QPushButton::click, Qt::QueuedConnection);
        }
    });
    user.start();
    qint64 copyMs = 0;
    bool copying = false;
    Turns turns([&] {
        if (OUvozi && OUvozi->busy()) {
            if (!copying)
                copy.start();
            copying = true;
            return Turns::Copy;
        }
        if (!copying)
            return Turns::Other;
        if (!after.isValid()) {
            copyMs = copy.elapsed();
            after.start();
        }
        return Turns::After;
    });
    mainform->dxBarButton6Click();
    serveUntil(allRead, 60000);
    const qint64 afterMs = after.isValid() ? after.elapsed() : 0;
    user.stop();
    std::printf(
        "program: %d orders imported and shown again; the copy and commit took %lld ms, the main window "
        "had every order again %lld ms later\n",
        dbform->Obrazci->recordCount(), static_cast<long long>(copyMs), static_cast<long long>(afterMs));
    std::printf("program: longest turn of the event loop %lld ms while the rows were copied and committed, "
                "%lld ms from then until every order was read again (the same program idle: %lld ms)\n",
                static_cast<long long>(turns.longest(Turns::Copy)),
                static_cast<long long>(turns.longest(Turns::After)), static_cast<long long>(idle));
    mainform->close();
    FreeStartObjects();
    ui::setErrorSink(nullptr);
    Tdbform::setProgramFolderForTesting(QString());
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

    if (argc > 2 && QByteArray(argv[2]) == "program") {
        programRun(server, old, dir);
        return 0;
    }
    const double bare = bareMs(server, old, dir);
    const double inLoop = importMs(server, old, dir, false);
    const double ahead = importMs(server, old, dir, true);
    std::printf("bare work for %d orders (read, encode, prepared insert): %.0f ms\n", orders, bare);
    std::printf("import, symbols rendered in the loop: %.0f ms; ratio %.2f (target <= 1.3)\n", inLoop,
                inLoop / bare);
    std::printf("import, symbols rendered ahead on %u threads: %.0f ms; ratio %.2f (target <= 0.5)\n",
                std::thread::hardware_concurrency(), ahead, ahead / bare);
    programRun(server, old, dir);
    return 0;
}
