#include "DatabaseFile.h"

#include "DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

namespace {

// The on-disk structure of the engine (ODS 12), little-endian.
constexpr int PageTypeHeader = 1;
constexpr int PageTypeInventory = 2;
constexpr int HeaderPageSizeAt = 16;
constexpr int HeaderOdsVersionAt = 18;
constexpr int HeaderOdsMinorAt = 64;
constexpr int HeaderEndAt = 66;
constexpr int HeaderDataAt = 128;
constexpr int HeaderSecondaryFile = 2; // a clumplet naming the next file of a multi-file database
constexpr unsigned OdsFirebirdFlag = 0x8000;
constexpr unsigned OdsMajor = 12;   // the major version; its minor version is kept elsewhere
constexpr int InventoryBitsAt = 28; // one bit per page, set while the page is free

unsigned read16(const QByteArray& page, int at)
{
    return static_cast<unsigned char>(page[at]) | static_cast<unsigned char>(page[at + 1]) << 8;
}

bool readPage(QFile& file, qint64 number, int pageSize, QByteArray& page)
{
    if (!file.seek(number * pageSize))
        return false;
    page = file.read(pageSize);
    return page.size() == pageSize;
}

// Another engine holds the file open (it keeps an exclusive lock on it while attached).
bool heldByAnotherEngine(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // releases the lock if it was taken
    return held;
}

} // namespace

DatabaseFileLayout readDatabaseFileLayout(const QString& path)
{
    DatabaseFileLayout layout;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return layout;
    layout.fileSize = file.size();

    const QByteArray header = file.read(HeaderDataAt + 2);
    if (header.size() < HeaderDataAt || static_cast<unsigned char>(header[0]) != PageTypeHeader)
        return layout;
    const int pageSize = static_cast<int>(read16(header, HeaderPageSizeAt));
    const unsigned ods = read16(header, HeaderOdsVersionAt);
    if ((pageSize != 4096 && pageSize != 8192 && pageSize != 16384 && pageSize != 32768) ||
        !(ods & OdsFirebirdFlag) || (ods & ~OdsFirebirdFlag) != OdsMajor)
        return layout;

    QByteArray page;
    if (!readPage(file, 0, pageSize, page))
        return layout;
    // A multi-file database keeps only its first pages in this file: not ours to judge.
    const int headerEnd = qMin(static_cast<int>(read16(page, HeaderEndAt)), pageSize);
    for (int at = HeaderDataAt; at + 1 < headerEnd && page[at] != 0;
         at += 2 + static_cast<unsigned char>(page[at + 1]))
        if (page[at] == HeaderSecondaryFile)
            return layout;
    layout.pageSize = pageSize;
    layout.recognised = true;

    // The first inventory page is page 1; the n-th after it is the last page the one before it
    // covers, pagesPerInventory * n - 1, and it exists exactly when that page is in use.
    const qint64 pagesPerInventory = static_cast<qint64>(pageSize - InventoryBitsAt) * 8;
    for (qint64 sequence = 0;; ++sequence) {
        const qint64 inventory = sequence == 0 ? 1 : sequence * pagesPerInventory - 1;
        if (!readPage(file, inventory, pageSize, page)) {
            layout.inventoryCut = true;
            layout.pagesInUse = qMax(layout.pagesInUse, inventory + 1);
            return layout;
        }
        if (static_cast<unsigned char>(page[0]) != PageTypeInventory) {
            layout.recognised = false; // damaged otherwise: the engine says how
            return layout;
        }
        qint64 highest = -1;
        for (qint64 byte = pagesPerInventory / 8 - 1; byte >= 0 && highest < 0; --byte) {
            const unsigned char bits = static_cast<unsigned char>(page[InventoryBitsAt + byte]);
            if (bits == 0xFF)
                continue;
            for (int bit = 7; bit >= 0; --bit)
                if (!(bits & (1u << bit))) {
                    highest = byte * 8 + bit;
                    break;
                }
        }
        if (highest >= 0)
            layout.pagesInUse = sequence * pagesPerInventory + highest + 1;
        if (highest != pagesPerInventory - 1)
            return layout;
    }
}

namespace {

// The on-disk structure that the header page names, when it is a Firebird database of another
// structure than the engine's: "13.0" and the like; empty otherwise.
QString otherStructure(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = file.read(HeaderEndAt);
    if (header.size() < HeaderEndAt || static_cast<unsigned char>(header[0]) != PageTypeHeader)
        return QString();
    const unsigned ods = read16(header, HeaderOdsVersionAt);
    if (!(ods & OdsFirebirdFlag) || (ods & ~OdsFirebirdFlag) == OdsMajor)
        return QString();
    return QStringLiteral("%1.%2").arg(ods & ~OdsFirebirdFlag).arg(read16(header, HeaderOdsMinorAt));
}

} // namespace

void checkDatabaseHeader(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw DatabaseError(QStringLiteral("Na mestu podatkovne zbirke %1 je mapa, ne datoteka: mapo "
                                           "preimenujte ali premaknite in v mapo programa vrnite podatkovno "
                                           "zbirko iz zadnje varnostne kopije.")
                                .arg(path)
                                .toStdString());
    const QString structure = otherStructure(path);
    if (!structure.isEmpty())
        throw DatabaseError(
            QStringLiteral("Podatkovna zbirka %1 je zapisana v obliki, ki je podatkovni pogon "
                           "programa ne zna odpreti (nastala je z drugo različico pogona "
                           "Firebird): v mapo programa vrnite podatkovno zbirko programa "
                           "Trivelnik ali jo obnovite iz zadnje varnostne kopije.\n\n"
                           "Oblika zapisa datoteke (ODS) %2, pogon podpira 12.0.")
                .arg(path, structure)
                .toStdString());
}

void checkDatabaseFile(const QString& path)
{
    const DatabaseFileLayout layout = readDatabaseFileLayout(path);
    if (!layout.isCut() || heldByAnotherEngine(path))
        return;
    const QLocale sl(QLocale::Slovenian, QLocale::Slovenia);
    const qint64 missing = (layout.requiredSize() - layout.fileSize + layout.pageSize - 1) / layout.pageSize;
    throw DatabaseError(
        QStringLiteral("Podatkovna zbirka %1 je poškodovana, ker je datoteka krajša od strani, "
                       "ki jih uporablja, zato je program ne odpre, da je ne bi še bolj "
                       "poškodoval: nadomestite jo z zadnjo varnostno kopijo.\n\n"
                       "Datoteka ima %2 bajtov, strani v uporabi (po %3 bajtov) pa segajo do "
                       "%4 bajtov; manjka vsaj %5 strani.")
            .arg(path, sl.toString(layout.fileSize), sl.toString(layout.pageSize),
                 sl.toString(layout.requiredSize()), sl.toString(missing))
            .toStdString());
}

} // namespace db
