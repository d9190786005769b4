// Opening the database file: what each failure of the engine tells the user, a file cut short that
// is refused before anything is written to it, and the engine's lock folder of the account's own.

#include "TestDatabase.h"
#include "app/dbfrm.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/LockFolder.h"
#include "platform/db/OpenErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <firebird/Interface.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

// --- what the engine's failures tell the user ------------------------------------------------------

struct FailureCase
{
    // Label printed with each failed expectation.
    const char* what;
    // Tags follow each other with their values, strings as pointers cast to integers, up to
    // isc_arg_end.
    std::vector<std::intptr_t> status; // a status vector as the engine gives it
    db::OpenFailure expected;
    // Expected start of the user's sentence; nullptr means the message is the engine's text alone.
    const char* sentenceStart;
};

// A status vector holds strings as pointers in its integer slots, so each literal is cast, and
// string literals live for the whole program.
std::intptr_t str(const char* s)
{
    return reinterpret_cast<std::intptr_t>(s);
}

TEST(OpenFailures, EachFailureGetsItsSentenceFollowedByTheEnginesText)
{
    const char* path = "/data/Database.GDB";
    // Several cases share isc_io_error and differ by the operation and the Unix error after it:
    // ENOENT on open is Missing, EACCES is NoAccess, EROFS is ReadOnly, ENOSPC or EDQUOT on write
    // is DiskFull, and a short read is NotADatabase.
    const FailureCase cases[] = {
        {"missing file",
         {isc_arg_gds, isc_io_error, isc_arg_string, str("open"), isc_arg_string, str(path), isc_arg_gds,
          isc_io_open_err, isc_arg_unix, ENOENT, isc_arg_end},
         db::OpenFailure::Missing,
         "Podatkovne zbirke /data/Database.GDB ni mogoče najti"},
        {"not a database",
         {isc_arg_gds, isc_bad_db_format, isc_arg_string, str(path), isc_arg_end},
         db::OpenFailure::NotADatabase,
         "Datoteka /data/Database.GDB ni podatkovna zbirka programa"},
        {"shorter than its header",
         {isc_arg_gds, isc_io_error, isc_arg_string, str("read"), isc_arg_string, str(path), isc_arg_gds,
          isc_random, isc_arg_string, str("File size is less than expected"), isc_arg_end},
         db::OpenFailure::NotADatabase,
         "Datoteka /data/Database.GDB ni podatkovna zbirka programa"},
        {"no permission",
         {isc_arg_gds, isc_io_error, isc_arg_string, str("open"), isc_arg_string, str(path), isc_arg_gds,
          isc_io_open_err, isc_arg_unix, EACCES, isc_arg_end},
         db::OpenFailure::NoAccess,
         "Program nima dovoljenja za branje in pisanje podatkovne zbirke /data/Database.GDB"},
        {"read-only file",
         {isc_arg_gds, isc_no_priv, isc_arg_string, str("read-write"), isc_arg_string, str("database"),
          isc_arg_string, str(path), isc_arg_end},
         db::OpenFailure::ReadOnly,
         "V podatkovno zbirko /data/Database.GDB ni mogoče pisati"},
        {"read-only disk",
         {isc_arg_gds, isc_io_error, isc_arg_string, str("open"), isc_arg_string, str(path), isc_arg_gds,
          isc_io_open_err, isc_arg_unix, EROFS, isc_arg_end},
         db::OpenFailure::ReadOnly,
         "V podatkovno zbirko /data/Database.GDB ni mogoče pisati"},
        {"full disk",
         {isc_arg_gds, isc_io_error, isc_arg_string, str("write"), isc_arg_string, str(path), isc_arg_gds,
          isc_io_write_err, isc_arg_unix, ENOSPC, isc_arg_end},
         db::OpenFailure::DiskFull,
         "Na disku s podatkovno zbirko /data/Database.GDB ni več prostora"},
        {"quota exceeded",
         {isc_arg_gds, isc_io_error, isc_arg_string, str("write"), isc_arg_string, str(path), isc_arg_gds,
          isc_io_write_err, isc_arg_unix, EDQUOT, isc_arg_end},
         db::OpenFailure::DiskFull,
         "Na disku s podatkovno zbirko /data/Database.GDB ni več prostora"},
        {"engine shut down",
         {isc_arg_gds, isc_att_shutdown, isc_arg_end},
         db::OpenFailure::EngineShutDown,
         "Podatkovni pogon programa se je ustavil"},
        {"held by another copy",
         {isc_arg_gds, isc_io_error, isc_arg_string, str("lock"), isc_arg_string, str(path), isc_arg_gds,
          isc_random, isc_arg_string, str("Database already opened with engine instance"), isc_arg_end},
         db::OpenFailure::InUse,
         "Podatkovne zbirke /data/Database.GDB ni mogoče odpreti, ker jo uporablja drug program"},
        // the engine's lock folder is not the database file: no sentence about the file's permissions
        {"lock folder of another account",
         {isc_arg_gds, isc_sys_request, isc_arg_string, str("access"), isc_arg_unix, EACCES, isc_arg_gds,
          isc_random, isc_arg_string, str("/tmp/firebird/"), isc_arg_end},
         db::OpenFailure::Other,
         nullptr},
        {"network",
         {isc_arg_gds, isc_network_error, isc_arg_string, str("host"), isc_arg_end},
         db::OpenFailure::Other,
         nullptr},
    };
    const QString engineText = "the engine's own words";
    for (const FailureCase& c : cases) {
        // engineFailureOf reads the status vector, classifyOpenFailure maps it to a kind of
        // failure, and openFailureMessage puts that kind's sentence before the engine's text.
        const db::OpenFailure failure = db::classifyOpenFailure(db::engineFailureOf(c.status.data()));
        EXPECT_EQ(failure, c.expected) << c.what;
        const QString message = db::openFailureMessage(failure, path, engineText);
        // A failure of kind Other adds no sentence of its own.
        if (!c.sentenceStart) {
            EXPECT_EQ(message, engineText) << c.what;
            continue;
        }
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.sentenceStart)))
            << c.what << ": " << message.toStdString();
        // A blank line separates the sentence from the engine's text, which lets section("\n\n",
        // 0, 0) take the sentence alone.
        EXPECT_TRUE(message.endsWith("\n\n" + engineText)) << c.what;
        // one sentence: what happened and (after the colon) what the user can do
        const QString sentence = message.section("\n\n", 0, 0);
        // A sentence ends with a full stop and has no ". " inside, which a second sentence would
        // bring.
        EXPECT_TRUE(sentence.endsWith('.') && !sentence.contains(". ")) << c.what;
        // InUse is the only kind whose sentence needs no colon.
        EXPECT_TRUE(sentence.contains(':') || failure == db::OpenFailure::InUse) << c.what;
    }
}

// --- a file cut short ------------------------------------------------------------------------------

QByteArray sha256(const QString& path)
{
    // gtest's ASSERT macros only work in functions that return void, so a failed open is only
    // recorded here and the hash comparison that follows will differ.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void cut(const QString& path, qint64 size)
{
    // An ASSERT here ends only cut, not the test that called it.
    ASSERT_TRUE(QFile::resize(path, size));
}

TEST(DatabaseFile, ACopyCutAtAPageBoundaryIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Database.GDB");
    // copyTemplate puts the test database's file at path.
    TestDatabase::copyTemplate(path);
    const db::DatabaseFileLayout whole = db::readDatabaseFileLayout(path);
    ASSERT_TRUE(whole.recognised);
    EXPECT_EQ(whole.pageSize, 8192);
    EXPECT_GT(whole.pagesInUse, 100);
    // A whole copy is at least as long as its pages in use require, so it is not cut.
    EXPECT_LE(whole.requiredSize(), whole.fileSize);
    EXPECT_FALSE(whole.isCut());

    // cut in the middle, and cut by the last page in use only
    for (const qint64 pages : {whole.pagesInUse / 2, whole.pagesInUse - 1}) {
        // Each pass needs a fresh copy, since the pass before it cut the file.
        TestDatabase::copyTemplate(path);
        cut(path, pages * whole.pageSize);
        // The hash is taken before connecting, so comparing it after the failed connect shows that
        // no byte was written.
        const QByteArray before = sha256(path);
        db::Connection connection;
        connection.setDatabase(path);
        try {
            connection.connect();
            ADD_FAILURE() << "a file of " << pages << " pages was opened";
        } catch (const db::DatabaseError& e) {
            const QString message = QString::fromUtf8(e.what());
            // The message calls the database damaged and mentions a backup copy.
            EXPECT_TRUE(message.startsWith("Podatkovna zbirka " + path + " je poškodovana")) << e.what();
            EXPECT_TRUE(message.contains("varnostno kopijo")) << e.what();
        }
        EXPECT_FALSE(connection.connected());
        // An equal hash and an equal size: the refusal comes before anything is written.
        EXPECT_EQ(sha256(path), before) << pages;
        EXPECT_EQ(QFileInfo(path).size(), pages * whole.pageSize);
    }
}

TEST(DatabaseFile, AnIntactFileOpensAndTakesWrites)
{
    // The same file check runs on every open, so an intact file must open and take a posted row
    // and a commit.
    TestDatabase database;
    EXPECT_TRUE(database.errors().isEmpty());
    db::Query* orders = dbform->Obrazci;
    orders->open();
    orders->append();
    orders->fieldByName("PLACNIK_NAZIV").setValue("Cela datoteka");
    EXPECT_NO_THROW(orders->post());
    EXPECT_NO_THROW(dbform->Server->commitRetaining());
}

// Synthetic files of 4 KiB pages (32,544 pages to an inventory page), sparse where they are long.
class SyntheticFile
{
public:
    // The file opens for reading and writing and closes when the object goes, which the test
    // relies on before reading the file back.
    explicit SyntheticFile(const QString& path) : m_file(path)
    {
        EXPECT_TRUE(m_file.open(QIODevice::ReadWrite));
    }

    // A header page of zero bytes gets type byte 1, the page size at offset 16, ods at 18 and the
    // clumplets from offset 128; offset 66 gets 128 plus their length plus one.
    void header(quint16 ods = 0x800C, QByteArray clumplets = {})
    {
        QByteArray page(PageSize, '\0');
        page[0] = 1;
        put16(page, 16, PageSize);
        put16(page, 18, ods);
        put16(page, 66, 128 + clumplets.size() + 1);
        page.replace(128, clumplets.size(), clumplets);
        write(0, page);
    }
    // An inventory page whose first `used` pages are in use.
    void inventory(qint64 number, qint64 used)
    {
        // Set bits mean free: the page starts as all ones, its first 28 bytes are zeroed, and the
        // first `used` bits are cleared; page i is bit i % 8 of byte 28 + i / 8, so page 10 is bit
        // 2 of byte 29.
        QByteArray page(PageSize, '\xFF');
        std::fill(page.begin(), page.begin() + 28, '\0');
        page[0] = 2;
        for (qint64 i = 0; i < used; ++i)
            page[28 + i / 8] = static_cast<char>(page[28 + i / 8] & ~(1 << (i % 8)));
        write(number, page);
    }
    // size counts whole pages, and bytes takes any length, so a page can be cut partway.
    void size(qint64 pages) { bytes(pages * PageSize); }
    void bytes(qint64 n) { EXPECT_TRUE(m_file.resize(n)); }

    static constexpr int PageSize = 4096;
    // Each byte after the 28-byte start of an inventory page holds 8 pages: (4096 − 28) × 8.
    static constexpr qint64 PerInventory = (PageSize - 28) * 8;

private:
    // Little-endian: low byte first.
    static void put16(QByteArray& page, int at, int value)
    {
        page[at] = static_cast<char>(value & 0xFF);
        page[at + 1] = static_cast<char>(value >> 8);
    }
    void write(qint64 number, const QByteArray& page)
    {
        // A page's offset is its number times PageSize, and flush pushes each page into the file
        // before the next.
        EXPECT_TRUE(m_file.seek(number * PageSize));
        EXPECT_EQ(m_file.write(page), page.size());
        m_file.flush();
    }
    QFile m_file;
};

TEST(DatabaseFile, ThePageInventoryTellsTheSizeTheFileMustHave)
{
    constexpr qint64 per = SyntheticFile::PerInventory;
    struct Case
    {
        const char* what;
        std::function<void(SyntheticFile&)> make;
        bool recognised;
        qint64 pagesInUse;
        bool cut;
    } cases[] = {
        {"all pages present",
         [](SyntheticFile& f) {
             f.header();
             f.inventory(1, 11);
             f.size(11);
         },
         true, 11, false},
        {"the last page in use is missing",
         [](SyntheticFile& f) {
             f.header();
             f.inventory(1, 11);
             // 10 pages where 11 are in use: cut.
             f.size(10);
         },
         true, 11, true},
        {"half of the last page is missing",
         [](SyntheticFile& f) {
             f.header();
             f.inventory(1, 11);
             // 10.5 pages is 43,008 bytes, but 11 pages need 45,056, so a partial last page still
             // counts as cut.
             f.bytes(10 * SyntheticFile::PageSize + SyntheticFile::PageSize / 2);
         },
         true, 11, true},
        {"free pages past the end of the file",
         [](SyntheticFile& f) {
             f.header();
             f.inventory(1, 11);
             // Free pages past the end do not count, and a file longer than its pages in use is
             // not cut.
             f.size(40);
         },
         true, 11, false},
        {"a second inventory page and pages after it",
         [](SyntheticFile& f) {
             f.header();
             // The first inventory page marks every page it covers as in use, so the file must
             // reach the second inventory page, placed at page per − 1, and the pages that page
             // marks.
             f.inventory(1, per);
             f.inventory(per - 1, 6);
             f.size(per + 6);
         },
         true, per + 6, false},
        {"the second inventory page's pages are cut",
         [](SyntheticFile& f) {
             f.header();
             f.inventory(1, per);
             f.inventory(per - 1, 6);
             // per + 3 pages where per + 6 are in use: cut.
             f.size(per + 3);
         },
         true, per + 6, true},
        {"the second inventory page is cut",
         [](SyntheticFile& f) {
             f.header();
             f.inventory(1, per);
             // Only the first inventory page is written, with all its pages in use, and the file
             // ends before page per − 1; the count stops at per and the file is cut.
             f.size(per - 1);
         },
         true, per, true},
        {"another on-disk structure", [](SyntheticFile& f) { f.header(0x800D); }, false, 0, false},
        {"a multi-file database",
         [](SyntheticFile& f) {
             // These clumplet bytes, like a header with another ods value, leave the file
             // unrecognised, and an unrecognised file is not judged cut, so 5 pages against 11 in
             // use passes checkDatabaseFile.
             f.header(0x800C, QByteArray("\x02\x05part2", 7));
             f.inventory(1, 11);
             f.size(5);
         },
         false, 0, false},
        {"no inventory page where it belongs",
         [](SyntheticFile& f) {
             // Without an inventory page at page 1 the file is not recognised.
             f.header();
             f.size(11);
         },
         false, 0, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Database.GDB");
        {
            SyntheticFile file(path);
            c.make(file);
        }
        const db::DatabaseFileLayout layout = db::readDatabaseFileLayout(path);
        EXPECT_EQ(layout.recognised, c.recognised) << c.what;
        // pagesInUse is compared only for a recognised file.
        if (c.recognised) {
            EXPECT_EQ(layout.pagesInUse, c.pagesInUse) << c.what;
        }
        EXPECT_EQ(layout.isCut(), c.cut) << c.what;
        // checkDatabaseFile throws in exactly the cases that are cut.
        if (c.cut) {
            EXPECT_THROW(db::checkDatabaseFile(path), db::DatabaseError) << c.what;
        } else {
            EXPECT_NO_THROW(db::checkDatabaseFile(path)) << c.what;
        }
    }
}

// --- the engine's lock folder ----------------------------------------------------------------------

mode_t modeOf(const QString& path)
{
    // lstat describes a link itself, not what it points to.
    struct stat st;
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    // Only the permission bits are kept; the file type bits are masked off.
    return st.st_mode & 07777;
}

TEST(LockFolder, TheAccountsOwnFolderForItAlone)
{
    QTemporaryDir base;
    const QString runtime = base.filePath("run");
    const QString cache = base.filePath("cache");
    const QString home = base.filePath("home");
    for (const QString& d : {runtime, cache, home})
        ASSERT_TRUE(QDir().mkpath(d));

    // the runtime folder first, then the cache folder, then ~/.cache
    EXPECT_EQ(db::makeLockFolder({runtime, cache, home}), runtime + "/trivelnik/firebird-lock");
    // An empty place is skipped and the next is used; under home, .cache comes before the
    // program's folder.
    EXPECT_EQ(db::makeLockFolder({"", cache, home}), cache + "/trivelnik/firebird-lock");
    EXPECT_EQ(db::makeLockFolder({"", "", home}), home + "/.cache/trivelnik/firebird-lock");
    // The program's folder and the lock folder under it are both 0700, open to the account alone.
    for (const QString& made : {runtime, cache, home + "/.cache"}) {
        EXPECT_EQ(modeOf(made + "/trivelnik"), 0700u) << made.toStdString();
        EXPECT_EQ(modeOf(made + "/trivelnik/firebird-lock"), 0700u) << made.toStdString();
    }

    // a folder of ours that others may enter is closed to them; ~/.cache itself is left as it is
    ASSERT_EQ(::chmod(QFile::encodeName(cache + "/trivelnik/firebird-lock").constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home + "/.cache").constData(), 0755), 0);
    // makeLockFolder narrows its own folder back to 0700 but leaves ~/.cache at 0755.
    EXPECT_EQ(db::makeLockFolder({"", cache, home}), cache + "/trivelnik/firebird-lock");
    EXPECT_EQ(modeOf(cache + "/trivelnik/firebird-lock"), 0700u);
    EXPECT_EQ(db::makeLockFolder({"", "", home}), home + "/.cache/trivelnik/firebird-lock");
    EXPECT_EQ(modeOf(home + "/.cache"), 0755u);

    // a link in its place is not followed; a place that is not a folder is passed over
    ASSERT_TRUE(QDir(runtime + "/trivelnik").removeRecursively());
    ASSERT_TRUE(QDir().mkpath(runtime + "/trivelnik"));
    // The lock folder's place now holds a link to a folder elsewhere; makeLockFolder does not
    // follow it and moves on to the cache place.
    ASSERT_TRUE(QFile::link(base.filePath("elsewhere"), runtime + "/trivelnik/firebird-lock"));
    // The target is made after the link, so the link points to a real folder when makeLockFolder
    // looks.
    ASSERT_TRUE(QDir().mkpath(base.filePath("elsewhere")));
    EXPECT_EQ(db::makeLockFolder({runtime, cache, home}), cache + "/trivelnik/firebird-lock");
    // A place that does not exist and a relative path are both passed over.
    EXPECT_EQ(db::makeLockFolder({base.filePath("none"), "relative/path", home}),
              home + "/.cache/trivelnik/firebird-lock");
    // With no usable place the result is an empty QString.
    EXPECT_EQ(db::makeLockFolder({"", "", ""}), QString());
}

TEST(LockFolder, TheEngineIsGivenOneBeforeItStarts)
{
    // After master(), FIREBIRD_LOCK must name an existing folder.
    db::Connection::master();
    const QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
}

} // namespace
