#pragma once

#include <QString>
#include <QtGlobal>

namespace db {

// What a database file's own pages say about its size, read without the engine and without
// writing: the page size from the header page, and the highest page in use from the page inventory
// pages. A file cut short (a copy that stopped at a page boundary, a full disk) opens without a word
// from the engine, and its first write damages it further; comparing the two sizes finds it first.
struct DatabaseFileLayout
{
    bool recognised = false; // a single-file database of the engine's on-disk structure
    qint64 fileSize = 0;
    int pageSize = 0;
    qint64 pagesInUse = 0;     // the highest page in use + 1
    bool inventoryCut = false; // a page inventory page lies past the end of the file
    qint64 requiredSize() const { return pagesInUse * pageSize; }
    bool isCut() const { return recognised && (inventoryCut || fileSize < requiredSize()); }
};

DatabaseFileLayout readDatabaseFileLayout(const QString& path);

// Refuses (DatabaseError with a message for the user) a folder in the file's place and a Firebird
// database whose header page names an on-disk structure other than the engine's, before the engine
// is asked to open them. Anything else is left to checkDatabaseFile and the engine.
void checkDatabaseHeader(const QString& path);

// Refuses (DatabaseError with a message for the user) a file shorter than its pages in use. A file
// that is not recognised, cannot be read or is held open by another copy of the engine is left to
// the engine to report.
void checkDatabaseFile(const QString& path);

} // namespace db
