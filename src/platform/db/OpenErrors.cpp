/*
 * Turns the engine's failures into text for the user. engineFailureOf walks a status vector into
 * an EngineFailure, and classifyOpenFailure picks one OpenFailure from its codes, first string and
 * system error number. openFailureMessage and engineErrorMessage then put a sentence for the user
 * ahead of the engine's own text.
 */
#include "OpenErrors.h"

#include <algorithm>
#include <cerrno>
#include <firebird/Interface.h>

namespace db {

EngineFailure engineFailureOf(const std::intptr_t* v)
{
    EngineFailure failure;
    // Each entry is a kind followed by its value; a null vector gives an empty failure with
    // osError 0.
    while (v && *v != isc_arg_end) {
        const std::intptr_t kind = *v++;
        switch (kind) {
        case isc_arg_gds:
            failure.codes.push_back(*v++);
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state:
            // These kinds carry a pointer to text ending in a zero byte, read as UTF-8.
            failure.strings << QString::fromUtf8(reinterpret_cast<const char*>(*v++));
            break;
        case isc_arg_cstring: {
            // A counted string takes two slots, its length and then its pointer, so v moves on
            // twice.
            const auto length = static_cast<qsizetype>(*v++);
            failure.strings << QString::fromUtf8(reinterpret_cast<const char*>(*v++), length);
            break;
        }
        case isc_arg_unix:
            // Only the first system error number is kept; later ones are stepped over.
            if (!failure.osError)
                failure.osError = static_cast<int>(*v);
            ++v;
            break;
        // Every other kind is taken to carry one value, which is skipped.
        default: // numbers, warnings, other systems' codes
            ++v;
            break;
        }
    }
    return failure;
}

OpenFailure classifyOpenFailure(const EngineFailure& f)
{
    const auto has = [&](std::intptr_t code) {
        return std::find(f.codes.begin(), f.codes.end(), code) != f.codes.end();
    };
    const bool fileIo = has(isc_io_error);
    // isc_io_error names its operation first: "open", "read", "write", "lock", ...
    const QString operation = fileIo && !f.strings.isEmpty() ? f.strings.first() : QString();

    // The checks run in order and the first that holds wins: a write failing with ENOSPC is
    // DiskFull even though it is also a file error.
    if (f.osError == ENOSPC || f.osError == EDQUOT)
        return OpenFailure::DiskFull;
    if (has(isc_bug_check) || has(isc_db_corrupt) || has(isc_page_type_err))
        return OpenFailure::Damaged;
    // Shutdown counts only as the first code, not when it appears later in the vector.
    if (!f.codes.empty() && f.codes.front() == isc_att_shutdown)
        return OpenFailure::EngineShutDown;
    // A failed lock is settled before access is looked at: codes {isc_io_error}, strings {"lock",
    // ...} and osError EACCES give InUse, not NoAccess.
    if (fileIo && operation == QLatin1String("lock"))
        return OpenFailure::InUse;
    // EROFS is checked before EACCES and EPERM, so a read-only disk is ReadOnly.
    if (has(isc_no_priv) || (fileIo && f.osError == EROFS))
        return OpenFailure::ReadOnly;
    if (fileIo && (f.osError == EACCES || f.osError == EPERM))
        return OpenFailure::NoAccess;
    // ENOENT or ENOTDIR means Missing only when the failed operation was open.
    if (fileIo && operation == QLatin1String("open") && (f.osError == ENOENT || f.osError == ENOTDIR))
        return OpenFailure::Missing;
    // a file shorter than its header: the engine reads less than a page and says so
    if (has(isc_bad_db_format) || (fileIo && operation == QLatin1String("read") && f.osError == 0))
        return OpenFailure::NotADatabase;
    return OpenFailure::Other;
}

QString openFailureMessage(OpenFailure failure, const QString& path, const QString& engineText)
{
    QString sentence;
    switch (failure) {
    case OpenFailure::Other:
        // Other gives the engine's text alone, with no blank line before it.
        return engineText;
    case OpenFailure::Missing:
        sentence =
            QStringLiteral("Podatkovne zbirke %1 ni mogoče najti: datoteko vrnite v mapo programa ali jo "
                           "obnovite iz zadnje varnostne kopije.");
        break;
    case OpenFailure::NotADatabase:
        sentence =
            QStringLiteral("Datoteka %1 ni podatkovna zbirka programa ali pa je poškodovana: nadomestite "
                           "jo z zadnjo varnostno kopijo podatkovne zbirke.");
        break;
    case OpenFailure::NoAccess:
        sentence =
            QStringLiteral("Program nima dovoljenja za branje in pisanje podatkovne zbirke %1: skrbnik "
                           "računalnika naj vašemu uporabniškemu računu dovoli branje in pisanje te "
                           "datoteke in njene mape.");
        break;
    case OpenFailure::ReadOnly:
        sentence =
            QStringLiteral("V podatkovno zbirko %1 ni mogoče pisati, ker je datoteka ali njen disk samo za "
                           "branje: datoteki dovolite pisanje ali jo prenesite na disk, na katerega je "
                           "mogoče pisati.");
        break;
    case OpenFailure::DiskFull:
        sentence =
            QStringLiteral("Na disku s podatkovno zbirko %1 ni več prostora: sprostite prostor na disku in "
                           "program zaženite znova.");
        break;
    case OpenFailure::EngineShutDown:
        sentence =
            QStringLiteral("Podatkovni pogon programa se je ustavil, zato podatkovne zbirke %1 ni mogoče "
                           "odpreti: zaprite program in ga zaženite znova.");
        break;
    case OpenFailure::InUse:
        sentence =
            QStringLiteral("Podatkovne zbirke %1 ni mogoče odpreti, ker jo uporablja drug program (morda je "
                           "Trivelnik že zagnan).");
        break;
    case OpenFailure::Damaged:
        sentence =
            QStringLiteral("Podatkovna zbirka %1 je poškodovana: nadomestite jo z zadnjo varnostno kopijo "
                           "podatkovne zbirke.");
        break;
    // classifyOpenFailure never gives Foreign, so this sentence is used only when a caller passes
    // it in.
    case OpenFailure::Foreign:
        sentence = QStringLiteral(
            "Datoteka %1 je podatkovna zbirka drugega programa, ne programa Trivelnik, zato je "
            "program ne uporabi: v mapo programa vrnite njegovo podatkovno zbirko ali jo "
            "obnovite iz zadnje varnostne kopije.");
        break;
    }
    // The %1 in the sentence becomes the path, and a blank line separates the sentence from the
    // engine's text.
    return sentence.arg(path) + QStringLiteral("\n\n") + engineText;
}

QString engineErrorMessage(const EngineFailure& failure, const QString& engineText)
{
    // This is the same classification as on opening; every kind other than DiskFull and Damaged,
    // InUse for one, gives the engine's text unchanged.
    switch (classifyOpenFailure(failure)) {
    case OpenFailure::DiskFull:
        return QStringLiteral("Na disku s podatkovno zbirko ni več prostora, zato sprememba ni shranjena: "
                              "sprostite prostor na disku in jo shranite znova.\n\n") +
               engineText;
    case OpenFailure::Damaged:
        return QStringLiteral("Podatkovna zbirka je poškodovana: zaprite program in podatkovno zbirko "
                              "nadomestite z zadnjo varnostno kopijo.\n\n") +
               engineText;
    default:
        return engineText;
    }
}

} // namespace db
