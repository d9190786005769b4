// What a second copy of the program (start_probe) says when its database cannot be opened, how
// often it says it, and the engine's lock folder of each account: another account starts although
// the machine's shared lock folder is not its own, and two copies with lock folders of their own
// still cannot both open one file.
//
// Permissions only bind an account other than root: the cases that need one run the probe as
// "nobody" (setpriv) and are skipped when the tests do not run as root. The shared lock folder
// that "nobody" cannot use is made in a private /tmp of a mount namespace (unshare), so the
// machine's own /tmp/firebird is never touched.

#include "ProbeRun.h"
#include "TestDatabase.h"

#include "platform/db/OpenErrors.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <ibase.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
};

// The unprivileged account the probe runs as, when the tests can change to it.
bool nobody(Account& account)
{
    if (::geteuid() != 0)
        return false;
    const passwd* pw = ::getpwnam("nobody");
    if (!pw)
        return false;
    account = {pw->pw_uid, pw->pw_gid};
    return true;
}

QStringList asAccount(const Account& a)
{
    return {"setpriv", QString("--reuid=%1").arg(a.uid), QString("--regid=%1").arg(a.gid), "--clear-groups"};
}

void give(const QString& path, const Account& a)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), a.uid, a.gid), 0) << path.toStdString();
}

QByteArray sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Writes bytes into a file at the offset.
void patch(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A Firebird database of another program: a table of its own, none of ours.
void makeForeignDatabase(const QString& path)
{
    QTemporaryDir locks;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", locks.path());
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-b"});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write(QString("create database '%1' user 'SYSDBA' page_size 8192;\n"
                       "create table ZALOGA (ARTIKEL varchar(40), KOLICINA integer);\n"
                       "insert into ZALOGA values ('vijak', 12);\ncommit;\nquit;\n")
                   .arg(path)
                   .toUtf8());
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    ASSERT_EQ(isql.exitCode(), 0) << isql.readAll().toStdString();
}

// The types of the pages in which two copies of a database file differ.
QSet<int> changedPageTypes(const QByteArray& before, const QByteArray& after)
{
    constexpr int pageSize = 8192;
    QSet<int> types;
    for (qsizetype at = 0; at < std::max(before.size(), after.size()); at += pageSize)
        if (before.mid(at, pageSize) != after.mid(at, pageSize))
            types.insert(at < before.size() ? static_cast<unsigned char>(before[at]) : -1);
    return types;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder for the probe, with HOME inside it, both the account's.
struct ProbeFolder
{
    explicit ProbeFolder(const QString& base = QString())
        : dir(base.isEmpty() ? QDir::tempPath() + "/startXXXXXX" : base + "/startXXXXXX")
    {
        QDir().mkpath(home());
    }
    QString path() const { return dir.path(); }
    QString database() const { return dir.filePath("Database.GDB"); }
    QString home() const { return dir.filePath("home"); }
    void giveTo(const Account& a) const
    {
        give(path(), a);
        give(home(), a);
        if (QFileInfo::exists(database()))
            give(database(), a);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.remove("XDG_RUNTIME_DIR");
        env.remove("XDG_CACHE_HOME");
        env.remove("FIREBIRD_LOCK");
        return env;
    }
    QTemporaryDir dir;
};

// --- each start failure: one Slovenian sentence with the engine's words, said once ---------------

struct StartCase
{
    const char* what;
    std::function<void(const ProbeFolder&, const Account&)> prepare;
    bool asNobody;
    QStringList probeArgs; // after the folder
    const char* sentence;  // how the one message begins, after the path
    const char* detail;    // a part of the engine's text (or of ours)
    // The engine opens the file: its own books (the header page and the transaction inventory)
    // change, nothing else may.
    bool engineOpensIt = false;
};

TEST(StartErrors, EachFailureIsSaidOnceInASentenceWithTheEnginesWords)
{
    ASSERT_FALSE(startProbe().isEmpty());
    const auto copy = [](const ProbeFolder& f, const Account&) { TestDatabase::copyTemplate(f.database()); };
    const StartCase cases[] = {
        {"missing file",
         [](const ProbeFolder&, const Account&) {},
         false,
         {},
         "Podatkovne zbirke %1 ni mogoče najti",
         "No such file or directory"},
        {"empty file",
         [](const ProbeFolder& f, const Account&) {
             QFile file(f.database());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false,
         {},
         "Datoteka %1 ni podatkovna zbirka programa",
         "less than expected"},
        {"copy cut at a page boundary",
         [](const ProbeFolder& f, const Account&) {
             TestDatabase::copyTemplate(f.database());
             ASSERT_TRUE(QFile::resize(f.database(), 150 * 8192));
         },
         false,
         {},
         "Podatkovna zbirka %1 je poškodovana",
         "manjka vsaj"},
        {"engine shut down",
         copy,
         false,
         {"shutdown"},
         "Podatkovni pogon programa se je ustavil",
         "connection shutdown"},
        {"no permission",
         [](const ProbeFolder& f, const Account&) {
             TestDatabase::copyTemplate(f.database()); // stays root's, 0600
         },
         true,
         {},
         "Program nima dovoljenja za branje in pisanje podatkovne zbirke %1",
         "Permission denied"},
        {"read-only file",
         [](const ProbeFolder& f, const Account& a) {
             TestDatabase::copyTemplate(f.database());
             give(f.database(), a);
             ASSERT_TRUE(QFile::setPermissions(f.database(), QFile::ReadOwner | QFile::ReadGroup));
         },
         true,
         {},
         "V podatkovno zbirko %1 ni mogoče pisati",
         "no permission for read-write access"},
        {"another program's database",
         [](const ProbeFolder& f, const Account&) { makeForeignDatabase(f.database()); },
         false,
         {},
         "Datoteka %1 je podatkovna zbirka drugega programa, ne programa Trivelnik",
         "Manjkajoče tabele: DOBRAZCI, SDOPISI",
         true},
        {"a database of a newer engine",
         [](const ProbeFolder& f, const Account&) {
             TestDatabase::copyTemplate(f.database());
             patch(f.database(), 18, QByteArray("\x0d\x80", 2)); // ODS 13.0
             patch(f.database(), 64, QByteArray("\x00\x00", 2));
         },
         false,
         {},
         "Podatkovna zbirka %1 je zapisana v obliki, ki je podatkovni pogon programa ne zna odpreti",
         "(ODS) 13.0"},
        {"a folder in the file's place",
         [](const ProbeFolder& f, const Account&) { ASSERT_TRUE(QDir().mkdir(f.database())); },
         false,
         {},
         "Na mestu podatkovne zbirke %1 je mapa",
         "ne datoteka"},
        {"a page of the wrong type",
         [](const ProbeFolder& f, const Account&) {
             TestDatabase::copyTemplate(f.database());
             patch(f.database(), 3 * 8192, QByteArray(1, '\x09')); // a pointer page that says it is not
         },
         false,
         {},
         "Podatkovna zbirka %1 je poškodovana: nadomestite jo z zadnjo varnostno kopijo",
         "wrong page type"},
    };
    Account account;
    const bool canChange = nobody(account);
    for (const StartCase& c : cases) {
        if (c.asNobody && !canChange) {
            std::printf("skipped \"%s\": the tests do not run as root\n", c.what);
            continue;
        }
        ProbeFolder folder;
        if (c.asNobody) {
            folder.giveTo(account);
        }
        c.prepare(folder, account);
        const QByteArray before = sha256(folder.database());
        const QByteArray beforeContents = c.engineOpensIt ? contents(folder.database()) : QByteArray();

        const ProbeRun run = runProbe(QStringList{folder.path()} + c.probeArgs, folder.environment(),
                                      c.asNobody ? asAccount(account) : QStringList());
        EXPECT_EQ(run.status, QProcess::NormalExit) << c.what;
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("MAIN WINDOW SHOWN")) << c.what;
        ASSERT_EQ(run.errors.size(), 1) << c.what << "\n" << run.output.toStdString();
        const QString expected = QString::fromUtf8(c.sentence).replace("%1", folder.database());
        EXPECT_TRUE(run.errors[0].startsWith(expected)) << c.what << "\n" << run.errors[0].toStdString();
        EXPECT_TRUE(run.errors[0].contains(QString::fromUtf8(c.detail))) << c.what << "\n"
                                                                         << run.errors[0].toStdString();
        if (c.engineOpensIt) {
            QSet<int> changed = changedPageTypes(beforeContents, contents(folder.database()));
            EXPECT_TRUE(changed.subtract({1, 3}).isEmpty()) << c.what << ": pages of its data were changed";
        } else {
            EXPECT_EQ(sha256(folder.database()), before) << c.what << ": the file was changed";
        }
    }
}

// Engine errors met while working on an open file: a full disk and a damaged file are said in a
// sentence, with the engine's words below it; any other error in the engine's words alone.
TEST(EngineErrors, AFullDiskAndADamagedFileGetASentence)
{
    struct Case
    {
        const char* what;
        std::vector<std::intptr_t> status;
        const char* begins; // nullptr: the engine's text alone
    };
    const Case cases[] = {
        {"no space left when a page is written",
         {isc_arg_gds, isc_io_error, isc_arg_string, std::intptr_t("write"), isc_arg_string,
          std::intptr_t("/x/Database.GDB"), isc_arg_gds, isc_io_write_err, isc_arg_unix, ENOSPC, isc_arg_end},
         "Na disku s podatkovno zbirko ni več prostora"},
        {"a consistency check",
         {isc_arg_gds, isc_bug_check, isc_arg_string, std::intptr_t("x"), isc_arg_end},
         "Podatkovna zbirka je poškodovana"},
        {"a page of the wrong type",
         {isc_arg_gds, isc_db_corrupt, isc_arg_string, std::intptr_t("x"), isc_arg_gds, isc_page_type_err,
          isc_arg_end},
         "Podatkovna zbirka je poškodovana"},
        {"a key twice", {isc_arg_gds, isc_unique_key_violation, isc_arg_end}, nullptr},
    };
    for (const Case& c : cases) {
        const QString text =
            db::engineErrorMessage(db::engineFailureOf(c.status.data()), "the engine's words");
        if (!c.begins) {
            EXPECT_EQ(text, "the engine's words") << c.what;
        } else {
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.begins))) << c.what << ": " << text.toStdString();
            EXPECT_TRUE(text.endsWith("\n\nthe engine's words")) << c.what;
        }
    }
}

// A full disk when an order is saved: the message says so in Slovenian, with the engine's words.
TEST(EngineErrors, AFullDiskWhenAnOrderIsSavedIsSaidInASentence)
{
    QProcess probe;
    probe.start("unshare", {"--mount", "--propagation", "private", "true"});
    if (::geteuid() != 0 || !probe.waitForFinished(10000) || probe.exitCode() != 0)
        GTEST_SKIP() << "needs root and mount namespaces for a small disk of its own";
    // The probe and the copy of the database on a disk with little room beyond the file.
    QTemporaryDir outside("/var/tmp/trivelnik-fullXXXXXX");
    const QString copy = outside.filePath("template.gdb");
    TestDatabase::copyTemplate(copy);
    const qint64 room = QFileInfo(copy).size() + 512 * 1024;
    const QString script =
        QString("mount -t tmpfs -o size=%1 none '%2/disk' && cp '%2/template.gdb' '%2/disk/Database.GDB' && "
                "exec \"$@\"")
            .arg(room)
            .arg(outside.path());
    ASSERT_TRUE(QDir(outside.path()).mkdir("disk"));
    const ProbeRun run =
        runProbe({outside.filePath("disk"), "fill"}, ProbeFolder().environment(),
                 {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh"});
    ASSERT_FALSE(run.errors.isEmpty()) << run.output.toStdString();
    EXPECT_TRUE(run.errors[0].startsWith("Na disku s podatkovno zbirko ni več prostora, zato sprememba ni "
                                         "shranjena"))
        << run.errors[0].toStdString();
    EXPECT_TRUE(run.errors[0].contains("No space left on device")) << run.errors[0].toStdString();
}

// --- the engine's lock folder ----------------------------------------------------------------------

// Runs the probe as `account` in a mount namespace whose /tmp is empty but for a shared lock folder
// /tmp/firebird of root's, as it is on a machine where root used the engine first.
QStringList withRootsSharedLockFolder(const Account& account)
{
    return QStringList{"unshare",
                       "--mount",
                       "--propagation",
                       "private",
                       "sh",
                       "-c",
                       "mount -t tmpfs -o size=64m,mode=1777 none /tmp && mkdir -m 0770 /tmp/firebird && "
                       "exec \"$@\"",
                       "sh"} +
           asAccount(account);
}

bool namespacesWork()
{
    QProcess p;
    p.start("unshare", {"--mount", "--propagation", "private", "sh", "-c", "mount -t tmpfs none /tmp"});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(LockFolder, AnotherAccountStartsWithALockFolderOfItsOwn)
{
    Account account;
    if (!nobody(account) || !namespacesWork())
        GTEST_SKIP() << "needs root and mount namespaces to act as a second account";
    // /tmp is replaced in the namespace, and the build tree may lie below it: the probe and its
    // folder live in /var/tmp
    QTemporaryDir outside("/var/tmp/trivelnik-locksXXXXXX");
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(QFile::setPermissions(outside.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::ExeOther));
    const QString probe = outside.filePath("start_probe");
    ASSERT_TRUE(QFile::copy(startProbe(), probe));
    ProbeFolder folder(outside.path());
    TestDatabase::copyTemplate(folder.database());
    folder.giveTo(account);

    // the fault: the shared folder, root's, is refused to the second account
    QProcessEnvironment shared = folder.environment();
    shared.insert("FIREBIRD_LOCK", "/tmp/firebird");
    const ProbeRun refused = runProbe({folder.path()}, shared, withRootsSharedLockFolder(account), probe);
    ASSERT_EQ(refused.errors.size(), 1) << refused.output.toStdString();
    EXPECT_TRUE(refused.errors[0].contains("Permission denied")) << refused.errors[0].toStdString();

    // without FIREBIRD_LOCK the program gives the engine the account's own folder
    const ProbeRun run =
        runProbe({folder.path()}, folder.environment(), withRootsSharedLockFolder(account), probe);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("MAIN WINDOW SHOWN")) << run.output.toStdString();
    const QString lockFolder = folder.home() + "/.cache/trivelnik/firebird-lock";
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(lockFolder).constData(), &st), 0) << lockFolder.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, account.uid);
    EXPECT_FALSE(QDir(lockFolder).isEmpty(QDir::Files | QDir::Hidden)) << "the engine did not use it";
}

TEST(LockFolder, TwoCopiesWithLockFoldersOfTheirOwnCannotBothOpenTheFile)
{
    ProbeFolder folder;
    TestDatabase::copyTemplate(folder.database());
    QTemporaryDir firstLocks, secondLocks;
    QProcessEnvironment env = folder.environment();

    env.insert("FIREBIRD_LOCK", firstLocks.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(startProbe(), {folder.path(), "append", "1"});
    QByteArray out;
    while (!out.contains("READY") && first.waitForReadyRead(60000))
        out += first.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY")) << out.toStdString();

    env.insert("FIREBIRD_LOCK", secondLocks.path());
    const ProbeRun second = runProbe({folder.path()}, env);
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished();
    ASSERT_EQ(second.errors.size(), 1) << second.output.toStdString();
    EXPECT_TRUE(second.errors[0].contains("uporablja drug program")) << second.errors[0].toStdString();
}

} // namespace
