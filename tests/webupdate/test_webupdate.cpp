// The web update on its own: the control file and its signature, versions, the check against an
// update server of the test's own on loopback, and the download and installation into a temporary
// program folder.

#include "UpdateSite.h"
#include "platform/webupdate/WebUpdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using webupdate::ControlFile;
using webupdate::UpdateFile;

// --- versions and the control file -----------------------------------------------------------------

TEST(UpdateVersions, CompareAsNumbersPartByPart)
{
    struct Case
    {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {"4.0.0.32", "4.0.0.100", -1},
        {"4.0.0.100", "4.0.0.32", 1},
        {"4.0.0.32", "4.0.0.32", 0},
        {"4.0.0.4", "4.0.0.32", -1},
        {"4.1", "4.0.9.9", 1},
        {"4.0", "4.0.0.0", 0},
        {"10.0.0.0", "9.9.9.9", 1},
        {"004.0", "4.0", 0},
        {"Updated at run-time", "4.0.0.32", std::nullopt},
        {"4.0.0.32", "", std::nullopt},
        {"4..0", "4.0", std::nullopt},
        {"4.0.0.32 ", "4.0", std::nullopt},
        {"-4.0", "4.0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(webupdate::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order);
    }
}

ControlFile sampleControl()
{
    ControlFile control;
    control.version = "4.0.0.33";
    control.files = {updateFile("trivelnik", "program"), updateFile("data file.bin", "data")};
    control.whatsNew = {"Novosti:", "", "- tiskanje pisem čšž"};
    return control;
}

TEST(UpdateControlFile, ReadsWhatWasSigned)
{
    const TestKeys keys;
    const auto read = webupdate::readControlFile(
        signControlFile(webupdate::controlFileBody(sampleControl()), keys), keys.publicKey);
    ASSERT_TRUE(read);
    const ControlFile expected = sampleControl();
    EXPECT_EQ(read->version, expected.version);
    EXPECT_EQ(read->whatsNew, expected.whatsNew);
    ASSERT_EQ(read->files.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->files[i].name, expected.files[i].name);
        EXPECT_EQ(read->files[i].size, expected.files[i].size);
        EXPECT_EQ(read->files[i].sha256, expected.files[i].sha256);
    }
}

TEST(UpdateControlFile, RefusesWhatIsNotSignedByTheKey)
{
    const TestKeys keys;
    const TestKeys other;
    const QByteArray body = webupdate::controlFileBody(sampleControl());
    const QByteArray good = signControlFile(body, keys);
    struct Case
    {
        const char* what;
        QByteArray data;
    };
    QByteArray changed = good;
    changed.replace("4.0.0.33", "4.0.0.34");
    const Case cases[] = {
        {"signed by another key", signControlFile(body, other)},
        {"changed after signing", changed},
        {"no signature", body},
        {"signature cut short", good.left(good.size() - 3) + "\n"},
        {"signature not in hexadecimal", body + "signature " + QByteArray(128, 'z') + "\n"},
        {"a line after the signature", good + "version 9\n"},
        {"no line end after the signature", good.chopped(1)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(webupdate::readControlFile(c.data, keys.publicKey));
    }
    EXPECT_FALSE(webupdate::readControlFile(good, keys.publicKey.left(31))) << "a key of the wrong size";
}

TEST(UpdateControlFile, RefusesMalformedContentEvenWhenSigned)
{
    const TestKeys keys;
    const QByteArray file =
        "file 7 " + QCryptographicHash::hash("program", QCryptographicHash::Sha256).toHex();
    const QByteArray good = "trivelnik-update 1\nversion 4.0.0.33\n" + file + " trivelnik\n";
    ASSERT_TRUE(webupdate::readControlFile(signControlFile(good, keys), keys.publicKey));
    struct Case
    {
        const char* what;
        QByteArray body;
    };
    const Case cases[] = {
        {"another format", "trivelnik-update 2\nversion 4.0.0.33\n" + file + " trivelnik\n"},
        {"no version", "trivelnik-update 1\n" + file + " trivelnik\n"},
        {"two versions", good + "version 4.0.0.34\n"},
        {"not a version", "trivelnik-update 1\nversion 4.0.x\n" + file + " trivelnik\n"},
        {"no files", "trivelnik-update 1\nversion 4.0.0.33\nwhatsnew Novo\n"},
        {"a file twice", good + file + " trivelnik\n"},
        {"a size that is not a number", good + "file 7a " + file.mid(7) + " drugi\n"},
        {"a short hash", good + "file 7 abcd drugi\n"},
        {"a name into the parent folder", good + file + " ../trivelnik\n"},
        {"an absolute name", good + file + " /usr/bin/trivelnik\n"},
        {"a name in a subfolder", good + file + " lib/trivelnik\n"},
        {"a name with a backslash", good + file + " ..\\trivelnik\n"},
        {"the parent folder itself", good + file + " ..\n"},
        {"a name an installation uses", good + file + " trivelnik.old\n"},
        {"the database", good + file + " Database.GDB\n"},
        {"the database in other letters", good + file + " database.gdb\n"},
        {"no name", good + file + "\n"},
        {"an unknown line", good + "run /bin/sh\n"},
        {"a carriage return", good + "whatsnew Novo\r\n"},
        {"not UTF-8", good + "whatsnew \xff\xfe\n"},
        {"no line end at the end", good.chopped(1)},
        {"too large", good + QByteArray(webupdate::MaxControlFileSize, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(webupdate::readControlFile(signControlFile(c.body, keys), keys.publicKey));
    }
}

// The control file that the release tool writes is the one the program reads.
TEST(UpdateControlFile, TheSigningToolWritesWhatTheProgramReads)
{
    const QString tool = qEnvironmentVariable("TRIVELNIK_SIGN_UPDATE");
    if (tool.isEmpty() || QStandardPaths::findExecutable("openssl").isEmpty())
        GTEST_SKIP() << "no signing tool or openssl";
    const TestKeys keys;
    QTemporaryDir dir;
    // The test's private key as openssl keeps it: PKCS #8 around the 32-byte seed.
    const QByteArray der = QByteArray::fromHex("302e020100300506032b657004220420") + keys.seed();
    QFile pem(dir.filePath("key.pem"));
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write("-----BEGIN PRIVATE KEY-----\n" + der.toBase64() + "\n-----END PRIVATE KEY-----\n");
    pem.close();
    QFile program(dir.filePath("trivelnik"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("the new program");
    program.close();
    QFile whatsNew(dir.filePath("novosti.txt"));
    ASSERT_TRUE(whatsNew.open(QIODevice::WriteOnly));
    whatsNew.write("Novosti:\r\n\r\n- tiskanje pisem \xc4\x8d\xc5\xa1\xc5\xbe");
    whatsNew.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));

    QProcess sign;
    sign.start(tool,
               {pem.fileName(), "4.0.0.100", whatsNew.fileName(), dir.filePath("out"), program.fileName()});
    ASSERT_TRUE(sign.waitForFinished(20000));
    ASSERT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().toStdString();
    QFile written(dir.filePath("out/update.INF"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto control = webupdate::readControlFile(written.readAll(), keys.publicKey);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->version, "4.0.0.100");
    EXPECT_EQ(control->whatsNew, QStringList({"Novosti:", "", "- tiskanje pisem čšž"}));
    ASSERT_EQ(control->files.size(), 1u);
    EXPECT_EQ(control->files[0].name, "trivelnik");
    EXPECT_EQ(control->files[0].size, 15);
    EXPECT_EQ(control->files[0].sha256, updateFile("trivelnik", "the new program").sha256);

    QProcess publicKey;
    publicKey.start(tool, {"--public-key", pem.fileName()});
    ASSERT_TRUE(publicKey.waitForFinished(20000));
    EXPECT_EQ(publicKey.readAllStandardOutput().trimmed(), keys.publicKey.toHex());
}

// --- the check, the download and the installation --------------------------------------------------

class WebUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        update.URL = QUrl(site.controlFileUrl());
        update.ProgramFolder = folder.path();
        update.ProgramFileName = "trivelnik";
        update.RunningVersion = "4.0.0.32";
        update.setPublicKeyForTesting(site.keys.publicKey);
        update.setFileTimeoutForTesting(1000);
        update.setLauncherForTesting([this](const QString& program) {
            events << "launch " + program;
            return true;
        });
        update.OnFileProgress = [this](QObject* sender, const QString& name, qint64 pos, qint64 size) {
            EXPECT_EQ(sender, &update);
            progress.push_back({name, pos, size});
        };
        update.OnDownloadedWhatsNew = [this](QObject*, const QStringList& text, int& res) {
            EXPECT_EQ(res, TWebUpdate::WhatsNewContinue);
            whatsNew << text;
            res = whatsNewAnswer;
        };
        update.OnSuccess = [this](QObject*) { events << "success"; };
        update.OnAppRestart = [this](QObject*, bool& allow) {
            EXPECT_FALSE(allow);
            events << "restart?";
            allow = allowRestart;
        };
        update.OnAppDoClose = [this](QObject*) { events << "close"; };

        write("trivelnik", "the old program");
        QFile::setPermissions(path("trivelnik"), QFile::permissions(path("trivelnik")) | QFile::ExeOwner);
        write("data.bin", "old data");
    }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    void write(const QString& name, const QByteArray& contents)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Every file of the program's folder with its contents.
    QMap<QString, QByteArray> folderContents() const
    {
        QMap<QString, QByteArray> contents;
        for (const QString& name :
             QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile file(path(name));
            contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>"));
        }
        return contents;
    }

    // A new program of some size, a changed data file and a new file.
    QMap<QString, QByteArray> newVersion()
    {
        QByteArray program(300 * 1024, '\0');
        for (char& c : program)
            c = char(QRandomGenerator::global()->bounded(256));
        return {{"trivelnik", program}, {"data.bin", "new data"}, {"readme.txt", "preberi me"}};
    }

    struct Progress
    {
        QString name;
        qint64 pos;
        qint64 size;
    };

    QTemporaryDir folder;
    UpdateSite site;
    TWebUpdate update;
    std::vector<Progress> progress;
    QList<QStringList> whatsNew;
    QStringList events;
    bool allowRestart = false;
    int whatsNewAnswer = TWebUpdate::WhatsNewContinue;
};

TEST_F(WebUpdateTest, CheckAnswersWhetherTheOfferedVersionIsNewer)
{
    struct Case
    {
        const char* offered;
        const char* running;
        bool newer;
    };
    const Case cases[] = {
        {"4.0.0.33", "4.0.0.32", true}, {"4.0.0.100", "4.0.0.32", true},
        {"5", "4.0.0.32", true},        {"4.0.0.32", "4.0.0.32", false},
        {"4.0.0.4", "4.0.0.32", false}, {"4.0.0.33", "Updated at run-time", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " offered to " + c.running);
        whatsNew.clear();
        site.publish(c.offered, {{"trivelnik", "new"}}, {"Novo", "čšž"});
        update.RunningVersion = c.running;
        EXPECT_EQ(update.NewVersionAvailable(false), c.newer);
        const QList<QStringList> handed =
            c.newer ? QList<QStringList>{{"Novo", "čšž"}} : QList<QStringList>{};
        EXPECT_EQ(whatsNew, handed);
    }
}

TEST_F(WebUpdateTest, CheckAnswersFalseSoonOnAnyFault)
{
    const TestKeys other;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/update.INF").arg(closed.serverPort());
    closed.close();
    const QString controlPath = QLatin1String(webupdate::ControlFilePath);

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no control file", [&] { site.server.remove(controlPath); }},
        {"signed by another key",
         [&] {
             webupdate::ControlFile control = sampleControl();
             site.server.put(controlPath, signControlFile(webupdate::controlFileBody(control), other));
         }},
        {"malformed",
         [&] { site.server.put(controlPath, signControlFile("trivelnik-update 1\n", site.keys)); }},
        {"cut short",
         [&] {
             site.server.put(controlPath,
                             signControlFile(webupdate::controlFileBody(sampleControl()), site.keys),
                             TestHttpServer::Answer::Truncated);
         }},
        {"a server that never answers",
         [&] {
             site.publish("4.0.0.33", {{"trivelnik", "new"}});
             site.server.put(controlPath, "", TestHttpServer::Answer::Silent);
         }},
        {"nobody listening", [&] { update.URL = QUrl(closedUrl); }},
        {"a build without an address", [&] { update.URL = QUrl(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        update.URL = QUrl(site.controlFileUrl());
        c.arrange();
        const qsizetype asked = site.server.requests().size();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(update.NewVersionAvailable(false));
        EXPECT_LT(clock.elapsed(), TWebUpdate::CheckTimeoutMs + 500);
        EXPECT_TRUE(whatsNew.isEmpty());
        if (update.URL.isEmpty()) {
            EXPECT_EQ(site.server.requests().size(), asked) << "the network was asked";
        }
    }
}

TEST_F(WebUpdateTest, UpdateReplacesTheFilesAfterCheckingThemAndAsksToRestart)
{
    const QMap<QString, QByteArray> files = newVersion();
    site.publish("4.0.0.33", files, {"Novo"});
    ASSERT_TRUE(update.NewVersionAvailable(false));
    update.DoUpdate();

    EXPECT_EQ(whatsNew, QList<QStringList>({{"Novo"}, {"Novo"}})) << "at the check and again at the update";
    EXPECT_EQ(events, QStringList({"success", "restart?"}));
    QMap<QString, QByteArray> expected = files;
    expected.insert("trivelnik.old", "the old program"); // kept until the new program has started
    EXPECT_EQ(folderContents(), expected);
    EXPECT_TRUE(QFile::permissions(path("trivelnik")) & QFile::ExeOwner);

    // Each file's progress runs from 0 to its own size.
    QStringList order;
    for (size_t i = 0; i < progress.size(); ++i) {
        const Progress& p = progress[i];
        SCOPED_TRACE(p.name.toStdString() + " at " + std::to_string(p.pos));
        EXPECT_EQ(p.size, files.value(p.name).size());
        if (order.isEmpty() || order.last() != p.name) {
            order << p.name;
            EXPECT_EQ(p.pos, 0);
        } else {
            EXPECT_GE(p.pos, progress[i - 1].pos);
        }
        if (i + 1 == progress.size() || progress[i + 1].name != p.name) {
            EXPECT_EQ(p.pos, p.size);
        }
    }
    EXPECT_EQ(order, QStringList({"data.bin", "readme.txt", "trivelnik"}));

    // The new program's first check removes the backup.
    update.RunningVersion = "4.0.0.33";
    EXPECT_FALSE(update.NewVersionAvailable(false));
    EXPECT_FALSE(QFile::exists(path("trivelnik.old")));
}

TEST_F(WebUpdateTest, AllowedRestartStartsTheNewProgramAndThenClosesTheProgram)
{
    site.publish("4.0.0.33", {{"trivelnik", "new"}});
    allowRestart = true;
    ASSERT_TRUE(update.NewVersionAvailable(false));
    update.DoUpdate();
    EXPECT_EQ(events, QStringList({"success", "restart?", "launch " + path("trivelnik"), "close"}));
}

TEST_F(WebUpdateTest, UpdateWithoutTheProgramNeedsNoRestart)
{
    site.publish("4.0.0.33", {{"data.bin", "new data"}});
    update.DoUpdate(); // no check before: it asks the server itself
    EXPECT_EQ(events, QStringList({"success"}));
    EXPECT_EQ(folderContents().value("data.bin"), "new data");
}

TEST_F(WebUpdateTest, RefusedDownloadsReplaceNothing)
{
    const QMap<QString, QByteArray> before = folderContents();
    const QString programPath = site.filePath("trivelnik");
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a changed file", [&] { site.server.put(programPath, "new progra!"); }},
        {"a file cut short",
         [&] { site.server.put(programPath, "new program", TestHttpServer::Answer::Truncated); }},
        {"a file longer than announced", [&] { site.server.put(programPath, "new program and more"); }},
        {"a missing file", [&] { site.server.remove(programPath); }},
        {"a file that never arrives",
         [&] { site.server.put(programPath, "", TestHttpServer::Answer::Silent); }},
        {"a control file signed by another key",
         [&] {
             const TestKeys other;
             site.server.put(QLatin1String(webupdate::ControlFilePath),
                             signControlFile(webupdate::controlFileBody(sampleControl()), other));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // data.bin comes first and arrives whole before the program fails.
        site.publish("4.0.0.33", {{"trivelnik", "new program"}, {"data.bin", "new data"}});
        c.arrange();
        TWebUpdate fresh; // no earlier check: the update asks the server itself
        fresh.URL = update.URL;
        fresh.ProgramFolder = update.ProgramFolder;
        fresh.ProgramFileName = update.ProgramFileName;
        fresh.RunningVersion = update.RunningVersion;
        fresh.setPublicKeyForTesting(site.keys.publicKey);
        fresh.setFileTimeoutForTesting(500);
        fresh.OnSuccess = update.OnSuccess;
        fresh.OnAppRestart = update.OnAppRestart;
        try {
            fresh.DoUpdate();
            ADD_FAILURE() << "the update went through";
        } catch (const EWebUpdateError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith("Program ostaja nespremenjen.")) << e.what();
        }
        EXPECT_EQ(folderContents(), before);
        EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    }
}

// Someone who may write to the program's folder plants a link where the update writes or replaces a
// file: the update stops, nothing is written through the link, and the message is true.
TEST_F(WebUpdateTest, LinksAndFoldersInTheUpdatesWayStopItAndNothingIsWrittenThroughThem)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    struct Case
    {
        const char* what;
        const char* name;     // what is planted in the program's folder
        bool link;            // a link to the victim, else a folder
        bool rightHash;       // the program's file checks out
        const char* sentence; // how the message begins
    };
    const Case cases[] = {
        {"a link at the staging name, a file that does not check out", "trivelnik.new", true, false,
         "V mapi programa je na mestu datoteke trivelnik.new povezava"},
        {"a link at the staging name, a file that checks out", "trivelnik.new", true, true,
         "V mapi programa je na mestu datoteke trivelnik.new povezava"},
        {"a folder at the staging name", "data.bin.new", false, true,
         "V mapi programa je na mestu datoteke data.bin.new povezava"},
        {"a link in place of the program", "trivelnik", true, true,
         "Datoteke trivelnik ni bilo mogoče zamenjati (na njenem mestu je povezava"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("somebody else's file");
        }
        const QString planted = path(c.name);
        QFile::remove(planted);
        if (c.link)
            ASSERT_EQ(
                ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()), 0);
        else
            ASSERT_TRUE(QDir().mkdir(planted));
        const QMap<QString, QByteArray> before = folderContents();
        site.publish("4.0.0.33", {{"trivelnik", "new program"}, {"data.bin", "new data"}});
        if (!c.rightHash)
            site.server.put(site.filePath("trivelnik"), "new progra!");
        events.clear();
        try {
            update.DoUpdate();
            ADD_FAILURE() << "the update went through";
        } catch (const EWebUpdateError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.sentence))) << e.what();
            EXPECT_TRUE(message.endsWith("Program ostaja nespremenjen.")) << e.what();
        }
        EXPECT_EQ(folderContents(), before);
        EXPECT_EQ(QFileInfo(planted).isSymLink(), c.link) << "what was planted is left as it was";
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "somebody else's file");
        EXPECT_TRUE(events.isEmpty());
        if (c.link)
            QFile::remove(planted);
        else
            QDir(planted).removeRecursively();
        if (QString(c.name) == "trivelnik")
            write("trivelnik", "the old program");
    }
}

// A staging file left by an update that did not finish is no obstacle: it is made anew.
TEST_F(WebUpdateTest, AStagingFileLeftFromBeforeIsMadeAnew)
{
    write("trivelnik.new", "left from an update that broke off, longer than the new program");
    site.publish("4.0.0.33", {{"trivelnik", "new program"}});
    update.DoUpdate();
    EXPECT_EQ(folderContents().value("trivelnik"), "new program");
    EXPECT_FALSE(QFile::exists(path("trivelnik.new")));
}

TEST_F(WebUpdateTest, FailedReplacementPutsBackWhatWasReplaced)
{
    // readme.txt cannot be replaced: a folder of that name stands in its place.
    ASSERT_TRUE(QDir(folder.path()).mkpath("readme.txt/inside"));
    const QMap<QString, QByteArray> before = folderContents();
    site.publish("4.0.0.33", {{"data.bin", "new data"}, {"readme.txt", "preberi me"}, {"trivelnik", "new"}});
    ASSERT_TRUE(update.NewVersionAvailable(false));
    try {
        update.DoUpdate();
        ADD_FAILURE() << "the update went through";
    } catch (const EWebUpdateError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Datoteke readme.txt ni bilo mogoče zamenjati"))
            << e.what();
    }
    EXPECT_EQ(folderContents(), before);
    EXPECT_TRUE(events.isEmpty());
}

// When what was replaced cannot all be put back, the message says so and never that the program is
// unchanged.
TEST_F(WebUpdateTest, AFailureThatCannotBePutBackIsNotCalledUnchanged)
{
    site.publish("4.0.0.33", {{"data.bin", "new data"}, {"readme.txt", "preberi me"}, {"trivelnik", "new"}});
    update.setBeforeInstallingForTesting([this](const QString& name) {
        if (name != "readme.txt")
            return;
        // data.bin has been replaced; its backup goes missing, and readme.txt cannot be replaced
        QFile::remove(path("data.bin.old"));
        QDir(folder.path()).mkdir("readme.txt");
    });
    try {
        update.DoUpdate();
        ADD_FAILURE() << "the update went through";
    } catch (const EWebUpdateError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith("Datoteke readme.txt ni bilo mogoče zamenjati")) << e.what();
        EXPECT_FALSE(message.contains("nespremenjen")) << e.what();
        EXPECT_TRUE(message.contains("Že zamenjanih datotek ni bilo mogoče povrniti (data.bin)")) << e.what();
    }
    EXPECT_EQ(folderContents().value("data.bin"), "new data") << "what the message says is so";
    EXPECT_EQ(folderContents().value("trivelnik"), "the old program");
}

TEST_F(WebUpdateTest, WhatsNewHandlerCanStopTheUpdate)
{
    site.publish("4.0.0.33", {{"trivelnik", "new"}}, {"Novo"});
    ASSERT_TRUE(update.NewVersionAvailable(false));
    whatsNewAnswer = 1;
    const QMap<QString, QByteArray> before = folderContents();
    update.DoUpdate();
    EXPECT_EQ(folderContents(), before);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(site.server.requests().contains(site.filePath("trivelnik")));
}

// A program that cannot be started is told, not left to fail unseen after this process has gone.
TEST(UpdateRestart, AProgramThatCannotBeStartedIsReported)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath("not-a-program");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    for (const QString& program :
         {dir.filePath("missing"), dir.filePath("gone/trivelnik"), notExecutable, dir.path()}) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_FALSE(webupdate::startAfterExit(QCoreApplication::applicationPid(), program, 1));
    }
}

// The new program starts only once the old one has ended.
TEST(UpdateRestart, StartsTheProgramOnceTheProcessHasEnded)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("started");
    const QString program = dir.filePath("new-program");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);

    QProcess old;
    old.start("sleep", {"1"});
    ASSERT_TRUE(old.waitForStarted());
    ASSERT_TRUE(webupdate::startAfterExit(old.processId(), program, 10));
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(marker)) << "started while the old process runs";
    ASSERT_TRUE(old.waitForFinished(5000));
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(marker) && clock.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(marker));
}

} // namespace
