// What happens to the database when a second copy starts, when the program is killed mid-work, and
// when the file is not a database at all. The second copy is a separate process (start_probe).

#include "ProbeRun.h"
#include "TestDatabase.h"
#include "app/dbfrm.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <gtest/gtest.h>

namespace {

int orderCount()
{
    dbform->SQL->setSql("SELECT COUNT(*) AS N FROM DOBRAZCI");
    dbform->SQL->open();
    const int n = dbform->SQL->fieldByName("N").asInteger();
    dbform->SQL->close();
    return n;
}

TEST(Reliability, ASecondCopyGetsAClearErrorAndLeavesTheFirstCopysDataAlone)
{
    ASSERT_FALSE(startProbe().isEmpty());
    TestDatabase first;
    db::Query* o = dbform->Obrazci;
    o->open();
    o->append();
    o->fieldByName("PLACNIK_NAZIV").setValue("Prva kopija");
    o->post();
    dbform->Server->commitRetaining();
    o->append(); // work in progress in the first copy
    o->fieldByName("PLACNIK_NAZIV").setValue("Še ni shranjen");
    o->post();

    const ProbeRun second = runProbe({first.folder()});
    EXPECT_EQ(second.status, QProcess::NormalExit);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    ASSERT_EQ(second.errors.size(), 1) << second.output.toStdString();
    EXPECT_TRUE(second.errors[0].contains("uporablja drug program")) << second.errors[0].toStdString();
    EXPECT_TRUE(second.output.contains("MAIN WINDOW SHOWN"));

    // the first copy goes on as if nothing happened
    dbform->Server->commitRetaining();
    EXPECT_EQ(orderCount(), 2);
    o->refresh();
    EXPECT_EQ(o->recordCount(), 2);
}

TEST(Reliability, RowsNotCommittedWhenTheProgramIsKilledAreGoneAndTheFileIsSound)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Database.GDB");
    TestDatabase::copyTemplate(path);

    QProcess p;
    p.start(startProbe(), {folder.path(), "append", "10000"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    while (!out.contains("READY") && p.waitForReadyRead(120000))
        out += p.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY")) << out.toStdString() << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    QProcess gfix;
    gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", path});
    ASSERT_TRUE(gfix.waitForFinished(120000));
    const QString report = QString::fromUtf8(gfix.readAllStandardOutput() + gfix.readAllStandardError());
    EXPECT_EQ(gfix.exitCode(), 0) << report.toStdString();
    // Pages the killed process had taken for its uncommitted rows are left over as orphans: the
    // validation counts them as warnings, not errors. Anything else it reports is an error.
    for (const QString& line : report.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("Summary of validation errors"))
            continue;
        EXPECT_TRUE(line.contains("page warnings")) << report.toStdString();
    }

    Tdbform::setProgramFolderForTesting(folder.path());
    Tdbform data;
    data.DataModuleCreate();
    data.SQL->setSql("SELECT COUNT(*) AS N FROM DOBRAZCI");
    data.SQL->open();
    EXPECT_EQ(data.SQL->fieldByName("N").asInteger(), 0);
    data.SQL->close();
    Tdbform::setProgramFolderForTesting(QString());
}

TEST(Reliability, AFileThatIsNotADatabaseIsReportedAndLeftAsItWas)
{
    QTemporaryDir folder;
    QByteArray junk(256 * 1024, '\0');
    QRandomGenerator rng(20261212);
    for (auto& b : junk)
        b = static_cast<char>(rng.bounded(256));
    QFile file(folder.filePath("Database.GDB"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();

    const ProbeRun run = runProbe({folder.path()});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_EQ(run.errors.size(), 1) << run.output.toStdString();
    EXPECT_TRUE(run.errors[0].contains("ni podatkovna zbirka programa")) << run.errors[0].toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), junk);
}

} // namespace
