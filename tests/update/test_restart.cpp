// An update that restarts the program, end to end: a built copy of the program finds a newer version
// of itself on an update server of the test's own, downloads it, is allowed to restart, ends, and the
// new version starts in its place on a clean slate (no descriptor of the old process) and shows the
// orders that were there.

#include "TestDatabase.h"
#include "UpdateSite.h"
#include "app/dbfrm.h"
#include "platform/db/Query.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void addCommittedOrders(const QString& folder, const QStringList& payers)
{
    Tdbform::setProgramFolderForTesting(folder);
    {
        Tdbform data;
        data.DataModuleCreate();
        data.Obrazci->open();
        for (const QString& payer : payers) {
            data.Obrazci->append();
            data.Obrazci->fieldByName("PLACNIK_NAZIV").setValue(payer);
            data.Obrazci->post();
        }
        data.Server->commitRetaining();
    }
    Tdbform::setProgramFolderForTesting(QString());
}

// Waits, a bounded time, for the condition; processes the test server's events meanwhile.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A later version of the same length, so that it can take the built one's place inside the program's
// file: its rightmost digit below 9 goes up by one. Empty when every digit is 9.
QByteArray laterVersion(QByteArray version)
{
    for (qsizetype i = version.size() - 1; i >= 0; --i)
        if (version[i] >= '0' && version[i] < '9') {
            ++version[i];
            return version;
        }
    return {};
}

TEST(UpdateRestart, TheNewVersionStartsOnACleanSlateAndShowsTheOrders)
{
    const QString probe = qEnvironmentVariable("TRIVELNIK_UPDATE_PROBE");
    ASSERT_TRUE(QFileInfo(probe).isExecutable()) << probe.toStdString();
    QTemporaryDir folder;
    QTemporaryDir home;
    const QString program = folder.filePath("trivelnik");
    ASSERT_TRUE(QFile::copy(probe, program));
    TestDatabase::copyTemplate(folder.filePath("Database.GDB"));
    addCommittedOrders(folder.path(), {"Prvi plačnik", "Drugi plačnik", "Tretji plačnik"});

    // The new version: the same program, its version information saying a later version.
    const QByteArray built = TRIVELNIK_FILE_VERSION;
    const QByteArray later = laterVersion(built);
    ASSERT_FALSE(later.isEmpty()) << built.toStdString();
    QByteArray newVersion = readFile(probe);
    ASSERT_EQ(newVersion.count(built), 1);
    newVersion.replace(built, later);
    UpdateSite site;
    site.publish(QString::fromLatin1(later), {{"trivelnik", newVersion}});

    const QString report = folder.filePath("report");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TRIVELNIK_TEST_UPDATE_URL", site.controlFileUrl());
    env.insert("TRIVELNIK_TEST_UPDATE_KEY", QString::fromLatin1(site.keys.publicKey.toHex()));
    env.insert("TRIVELNIK_TEST_REPORT", report);
    env.insert("HOME", home.path());
    env.remove("FIREBIRD_LOCK");
    QProcess old;
    old.setProcessEnvironment(env);
    old.setProcessChannelMode(QProcess::ForwardedChannels);
    old.start(program, {});
    ASSERT_TRUE(old.waitForStarted());
    // the old version reports nothing of its own: it never gets past its update
    ASSERT_TRUE(old.waitForFinished(60000)) << "the old version did not end";
    EXPECT_EQ(old.exitCode(), 0);
    EXPECT_EQ(readFile(program), newVersion) << "the program's file was not replaced";
    const QString oldShown = report + "." + QString::fromLatin1(built);
    EXPECT_FALSE(QFile::exists(oldShown)) << readFile(oldShown).toStdString();

    const QString shown = report + "." + QString::fromLatin1(later);
    ASSERT_TRUE(waitFor([&] { return readFile(shown).endsWith("END\n"); }, 60000))
        << "the new version did not start and show its orders";
    const QStringList lines = QString::fromUtf8(readFile(shown)).split('\n', Qt::SkipEmptyParts);
    const qint64 pid = lines.value(0).section(' ', 1).toLongLong();
    const QStringList expected{"VERSION " + QString::fromLatin1(later), "ORDERS 3", "END"};
    EXPECT_EQ(lines.mid(1), expected) << "what the new version shows, and what it inherited";
    // it has ended, and at its first check it removed the backup of the old version
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(QString("/proc/%1").arg(pid)); }, 30000));
    EXPECT_FALSE(QFile::exists(program + ".old"));
}

} // namespace
