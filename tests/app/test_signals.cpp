// SIGTERM, SIGINT and SIGHUP end the program as closing its main window does: in this process with a
// dialog open and rows not committed, and for the real program file, whose engine must not be shut
// down under it (the file stays sound, the committed rows stay).

#include "CompleteOrder.h"
#include "TestDatabase.h"
#include "app/ProgramMain.h"
#include "app/SignalExit.h"
#include "app/dbfrm.h"
#include "app/opozorilo.h"
#include "common/upnqrstore.h"
#include "orders/mainfrm.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace {

// How soon after a signal the program must have ended. The program bounds its end at under two
// seconds; a sanitizer build runs several times slower and checks its memory on the way out, so it
// gets a wider margin there, still well short of a wait.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kPromptEndMs = 5000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kPromptEndMs = 5000;
#else
constexpr qint64 kPromptEndMs = 2000;
#endif
#else
constexpr qint64 kPromptEndMs = 2000;
#endif

// The orders of the database in `folder` whose payer is `name`.
int ordersNamed(const QString& folder, const QString& name)
{
    Tdbform::setProgramFolderForTesting(folder);
    Tdbform data;
    data.DataModuleCreate();
    data.SQL->setSql("SELECT COUNT(*) AS N FROM DOBRAZCI WHERE PLACNIK_NAZIV = :NAME");
    data.SQL->paramByName("NAME").setAsString(name);
    data.SQL->open();
    const int n = data.SQL->fieldByName("N").asInteger();
    data.SQL->close();
    Tdbform::setProgramFolderForTesting(QString());
    return n;
}

void addCommittedOrder(const QString& folder, const QString& name)
{
    Tdbform::setProgramFolderForTesting(folder);
    {
        Tdbform data;
        data.DataModuleCreate();
        data.Obrazci->open();
        data.Obrazci->append();
        data.Obrazci->fieldByName("PLACNIK_NAZIV").setValue(name);
        data.Obrazci->post();
        data.Server->commitRetaining();
    }
    Tdbform::setProgramFolderForTesting(QString());
}

// First in this file: the engine starts here, after the signals were taken, as in the program.
TEST(SignalExit, ASignalWhileADialogIsOpenEndsTheProgramAndRollsBackWhatWasNotCommitted)
{
    QTemporaryDir folder;
    TestDatabase::copyTemplate(folder.filePath("Database.GDB"));
    QStringList errors;
    ui::setErrorSink([&](const QString& m) { errors << m; });
    Tdbform::setProgramFolderForTesting(folder.path());

    bool dialogEnded = false;
    int rc = -1;
    qint64 elapsed = 0;
    {
        SignalExit signalExit(std::chrono::seconds(60)); // no hard end of the test's own process
        CreateStartObjects();
        mainform->show();
        db::Query* orders = dbform->Obrazci;
        orders->append();
        orders->fieldByName("PLACNIK_NAZIV").setValue("Potrjen");
        orders->post();
        dbform->Server->commitRetaining();
        orders->append();
        orders->fieldByName("PLACNIK_NAZIV").setValue("Nepotrjen");
        orders->post();

        QElapsedTimer clock;
        QTimer::singleShot(0, [&] {
            SOpozorilo->print(true, "Ali želite izbrisati obrazec?");
            dialogEnded = true;
        });
        QTimer::singleShot(200, [&] {
            ASSERT_TRUE(SOpozorilo->isVisible());
            clock.start();
            ::raise(SIGTERM);
        });
        rc = QApplication::exec();
        elapsed = clock.elapsed();
        EXPECT_TRUE(signalExit.requested());
        EXPECT_FALSE(mainform->isVisible());
        FreeStartObjects();
    }
    ui::setErrorSink(nullptr);
    Tdbform::setProgramFolderForTesting(QString());

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(dialogEnded);
    EXPECT_LT(elapsed, 2000);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // the engine was left running: the rows are read back in this process
    EXPECT_EQ(ordersNamed(folder.path(), "Potrjen"), 1);
    EXPECT_EQ(ordersNamed(folder.path(), "Nepotrjen"), 0);
}

TEST(SignalExit, WithoutItTheSignalsAreAsBefore)
{
    struct sigaction before, during, after;
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before), 0);
    {
        SignalExit signalExit;
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &during), 0);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// --- the program file ------------------------------------------------------------------------------

// The program's process has the file open.
bool holdsFile(qint64 pid, const QString& path)
{
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        if (QFile::symLinkTarget(fds.filePath(fd)) == path)
            return true;
    return false;
}

TEST(SignalExit, TheProgramEndsWithinTwoSecondsAndLeavesASoundFile)
{
    const QString program = qEnvironmentVariable("TRIVELNIK_PROGRAM");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        // the program finds Database.GDB beside itself
        QTemporaryDir folder;
        const QString copy = folder.filePath("trivelnik");
        const QString database = folder.filePath("Database.GDB");
        ASSERT_TRUE(QFile::copy(program, copy));
        TestDatabase::copyTemplate(database);
        addCommittedOrder(folder.path(), "Pred signalom");

        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(copy, {});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer waiting;
        waiting.start();
        // The program reads the file's header itself before the engine opens it: the file is taken
        // as open once it is still held a moment later.
        bool opened = false;
        while (!opened && waiting.elapsed() < 60000 && p.state() == QProcess::Running) {
            if (holdsFile(p.processId(), database)) {
                QThread::msleep(100);
                opened = holdsFile(p.processId(), database);
            } else {
                QThread::msleep(20);
            }
        }
        ASSERT_TRUE(opened) << "the program did not open its database";
        QThread::msleep(500); // the main window shows and reads the orders

        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), signal), 0);
        const bool ended = p.waitForFinished(10000);
        const qint64 elapsed = clock.elapsed();
        ASSERT_TRUE(ended) << "the program goes on after the signal";
        EXPECT_LT(elapsed, kPromptEndMs);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);

        QProcess gfix;
        gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", database});
        ASSERT_TRUE(gfix.waitForFinished(120000));
        const QString report = QString::fromUtf8(gfix.readAllStandardOutput() + gfix.readAllStandardError());
        EXPECT_EQ(gfix.exitCode(), 0) << report.toStdString();
        EXPECT_TRUE(report.trimmed().isEmpty()) << report.toStdString();
        EXPECT_EQ(ordersNamed(folder.path(), "Pred signalom"), 1);
    }
}

// gfix's report on the file: empty when it is sound.
QString validationReport(const QString& database)
{
    QProcess gfix;
    gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", database});
    if (!gfix.waitForFinished(120000))
        return "gfix did not finish";
    return QString::fromUtf8(gfix.readAllStandardOutput() + gfix.readAllStandardError()).trimmed();
}

// Orders of the complete kind, with their QR codes, committed: one made as the program makes them,
// the rest copied from it by the engine.
void addPrintableOrders(const QString& folder, int count)
{
    Tdbform::setProgramFolderForTesting(folder);
    {
        Tdbform data;
        data.DataModuleCreate();
        Tdbform* const previous = std::exchange(dbform, &data);
        data.Obrazci->open();
        data.Obrazci->append();
        for (const OrderColumnValue& v : kCompleteOrder)
            data.Obrazci->fieldByName(v.column).setValue(v.value);
        StoreUpnQrCode();
        data.Obrazci->post();
        const int first = data.Obrazci->fieldByName("ID").asInteger();
        data.SQL->setSql(
            QString("execute block as declare i integer = 1; begin while (i < %1) do begin "
                    "insert into DOBRAZCI select gen_id(DOBRAZCI_ID_GEN, 1), IDDOPIS, POLOG, "
                    "DVIG, NUJNO, IZJAVA, ZNESEK, NAMEN_KODA, NAMEN, DATUM_PLACILA, PREJEMNIK_BIC, "
                    "PREJEMNIK_IBAN, PREJEMNIK_NAZIV, PREJEMNIK_NASLOV, PREJEMNIK_POSTNA, "
                    "PREJEMNIK_KRAJ, PREJEMNIK_DRZAVA, PREJEMNIK_REFERENCA_MODEL, "
                    "PREJEMNIK_REFERENCA, PLACNIK_IBAN, PLACNIK_NAZIV, PLACNIK_NASLOV, "
                    "PLACNIK_POSTNA, PLACNIK_KRAJ, PLACNIK_REFERENCA_MODEL, PLACNIK_REFERENCA, "
                    "DATE_CREATE, DATE_CHANGE, QRCODE_STR, QRCODE_IMG from DOBRAZCI where ID = %2; "
                    "i = i + 1; end end")
                .arg(count)
                .arg(first));
        data.SQL->execute();
        data.Server->commitRetaining();
        dbform = previous;
    }
    Tdbform::setProgramFolderForTesting(QString());
}

int orderCount(const QString& folder)
{
    Tdbform::setProgramFolderForTesting(folder);
    Tdbform data;
    data.DataModuleCreate();
    data.SQL->setSql("SELECT COUNT(*) AS N FROM DOBRAZCI");
    data.SQL->open();
    const int n = data.SQL->fieldByName("N").asInteger();
    data.SQL->close();
    Tdbform::setProgramFolderForTesting(QString());
    return n;
}

// A long run on the main thread of a second copy of the program, and a signal while it runs: the
// program ends within two seconds, with exit code 0, having sent no print job and leaving no
// temporary PDF; what it had not committed is gone, what was committed stays, and the file is sound.
// A print stops by itself between two orders or two sheets; a run that neither serves events nor
// looks at the signal is not waited for.
TEST(SignalExit, ASignalDuringALongRunEndsTheProgramWithinTwoSeconds)
{
    ASSERT_FALSE(qEnvironmentVariable("TRIVELNIK_START_PROBE").isEmpty());
    struct Case
    {
        const char* what;
        const char* run;
        const char* marker; // what the probe prints when the stage to be signalled in has begun
        int signalAfterMs;  // after the marker
        bool endsInOrder;   // the probe gets to the end of its start (not the hard end)
    };
    const Case cases[] = {
        {"while the orders are laid out on sheets", "print", "RUNNING", 300, true},
        {"while the sheets are written", "print", "WRITING", 20, true},
        {"while orders are appended without a commit", "busy", "RUNNING", 1000, false},
    };
    QTemporaryDir master;
    const QString prepared = master.filePath("Database.GDB");
    TestDatabase::copyTemplate(prepared);
    constexpr int orders = 6000;
    addPrintableOrders(master.path(), orders);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString database = folder.filePath("Database.GDB");
        ASSERT_TRUE(QFile::copy(prepared, database));
        QTemporaryDir home;
        QTemporaryDir temp; // the probe's temporary folder, where a print writes its PDF
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("TMPDIR", temp.path());
        env.remove("FIREBIRD_LOCK");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("TRIVELNIK_START_PROBE"), {folder.path(), c.run});
        QByteArray out;
        QElapsedTimer waiting;
        waiting.start();
        // Laying out thousands of orders may keep the probe silent for long under the sanitizers.
        while (!out.contains(c.marker) && waiting.elapsed() < 180000 && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(1000);
            out += p.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains(c.marker)) << out.toStdString();
        QThread::msleep(c.signalAfterMs);
        ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before the signal";
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), SIGTERM), 0);
        const bool ended = p.waitForFinished(10000);
        const qint64 elapsed = clock.elapsed();
        out += p.readAllStandardOutput();
        ASSERT_TRUE(ended) << "the program goes on after the signal";
        EXPECT_LT(elapsed, kPromptEndMs);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_FALSE(out.contains("SUBMITTED")) << out.toStdString();
        EXPECT_EQ(out.contains("END"), c.endsInOrder) << out.toStdString();
        const QStringList left = QDir(temp.path(), "trivelnik-*.pdf").entryList(QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << "a temporary PDF was left behind: " << left.join(", ").toStdString();
        if (out.contains("END")) { // at a hard end a run may still meet the engine's shutdown
            EXPECT_FALSE(out.contains("ERROR")) << out.toStdString();
        }
        std::printf("%s: ended %lld ms after the signal\n", c.what, static_cast<long long>(elapsed));
        const QString report = validationReport(database);
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();
        EXPECT_EQ(orderCount(folder.path()), orders) << "what was not committed is gone, the rest stays";
    }
}

} // namespace
