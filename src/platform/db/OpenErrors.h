#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace db {

// Why the engine could not open a database, as far as the user can do something about it.
enum class OpenFailure
{
    Other,
    Missing,        // the file is not there
    NotADatabase,   // not a database file, or one cut short
    NoAccess,       // the account may not read or write the file or its folder
    ReadOnly,       // the file or its disk is read-only
    DiskFull,       // no space left on the disk
    EngineShutDown, // the engine has shut down in this process
    InUse,          // another copy of the program holds the file open
    Damaged,        // the engine found a page of the wrong type or failed a consistency check
    Foreign,        // a database, but not of the program: its tables are not there
};

// The parts of the engine's status vector that tell the failure apart: its error codes and string
// arguments in order, and the system's error number it carries (0 if none).
struct EngineFailure
{
    std::vector<std::intptr_t> codes;
    QStringList strings;
    int osError = 0;
};

// Reads a status vector of the engine (isc_arg_gds, isc_arg_string, isc_arg_unix, ... up to
// isc_arg_end).
EngineFailure engineFailureOf(const std::intptr_t* statusVector);

OpenFailure classifyOpenFailure(const EngineFailure& failure);

// One sentence for the user (what happened and what to do), followed by the engine's text as
// detail; for Other the engine's text alone.
QString openFailureMessage(OpenFailure failure, const QString& path, const QString& engineText);

// The text of an engine error met while working on an open database: for a full disk and for a
// damaged file a sentence for the user followed by the engine's text, else the engine's text alone.
QString engineErrorMessage(const EngineFailure& failure, const QString& engineText);

} // namespace db
