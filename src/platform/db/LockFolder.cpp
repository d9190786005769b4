/*
 * Gives the embedded engine a lock folder of this account's own by setting FIREBIRD_LOCK once per
 * process. prepareLockFolder gathers the candidate places from the environment, makeLockFolder
 * tries them in order, and makeBelow builds each path one folder at a time, checking each folder
 * it makes or finds.
 */
#include "LockFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

// A folder of this account's own, not reached through a link, with no access for anyone else.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st;
    // lstat does not follow a link, so a link to a folder is not S_ISDIR and is refused, as is a
    // folder with another owner.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder with any group or other access bits is narrowed to 0700; if chmod fails, the folder
    // is refused.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

// Makes base/sub1/sub2... below an existing base folder. The last `privateParts` folders are for
// this account only; a folder before them (~/.cache) only has to be a folder.
QString makeBelow(const QString& base, const QStringList& parts, qsizetype privateParts)
{
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir())
        return QString();
    QString path = QDir::cleanPath(base);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const QByteArray local = QFile::encodeName(path);
        // An existing folder (EEXIST) is accepted here and then checked below, just as a new one
        // is.
        if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
            return QString();
        // With parts {.cache, trivelnik, firebird-lock} and privateParts 2, i is compared with 3 -
        // 2 = 1, so .cache only has to be a folder while the two below it must be private.
        const bool mustBePrivate = i >= parts.size() - privateParts;
        if (mustBePrivate ? !isPrivateFolder(local) : !QFileInfo(path).isDir())
            return QString();
    }
    return path;
}

QString homeOfAccount()
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return QString();
}

} // namespace

QString makeLockFolder(const LockFolderPlaces& places)
{
    const QStringList inTrivelnik = {QStringLiteral("trivelnik"), QStringLiteral("firebird-lock")};
    QString folder = makeBelow(places.runtimeDir, inTrivelnik, 2);
    if (folder.isEmpty())
        folder = makeBelow(places.cacheDir, inTrivelnik, 2);
    if (folder.isEmpty())
        folder = makeBelow(places.home, QStringList{QStringLiteral(".cache")} + inTrivelnik, 2);
    return folder;
}

void prepareLockFolder()
{
    // The static's initializer runs once, so later calls find it done; when no place works,
    // FIREBIRD_LOCK stays unset.
    static const bool done = [] {
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
            return true;
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = homeOfAccount();
        const QString folder = makeLockFolder(LockFolderPlaces{qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                                               qEnvironmentVariable("XDG_CACHE_HOME"), home});
        if (!folder.isEmpty())
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        return true;
    }();
    (void)done;
}

} // namespace db
