#pragma once

#include <QString>

namespace db {

// The embedded engine keeps its lock files in one folder for every account of the machine
// (/tmp/firebird) unless FIREBIRD_LOCK names another; the first account that uses the engine owns
// that folder and every other account is refused. The program gives the engine a folder of the
// account's own instead.

// Where the folder may go, in order of preference: XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME (any may
// be empty).
struct LockFolderPlaces
{
    QString runtimeDir;
    QString cacheDir;
    QString home;
};

// Makes (or finds) the lock folder: <runtime>/trivelnik/firebird-lock, else
// <cache>/trivelnik/firebird-lock, else <home>/.cache/trivelnik/firebird-lock. The folder is a
// real folder (not a link) owned by this account with access for it alone (0700). Returns its path,
// or an empty string when none of the places can hold it.
QString makeLockFolder(const LockFolderPlaces& places);

// Before the engine's first use: points FIREBIRD_LOCK at the account's own lock folder, unless it
// is set already. Does nothing after its first call.
void prepareLockFolder();

} // namespace db
