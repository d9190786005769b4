#pragma once

#include "platform/db/OpenErrors.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <stdexcept>

// The import of registers and orders from the previous version's database: the old file is read
// through dbform->UvozDB, a slice of rows at a time, and every row is written into the program's
// shared dataset of its table, one commit per table.
namespace previous {

// The six steps, in the order they run.
enum class Step
{
    Drzave,
    Poste,
    Nameni,
    KodeNamena,
    Partnerji,
    Obrazci,
};
inline constexpr int StepCount = 6;

struct ImportRequest
{
    std::array<bool, StepCount> steps{}; // which tables to take over, in the order of Step
    bool deleteFirst = false;            // empty each ticked table and restart its keys first
    // Render the orders' QR symbols on worker threads ahead of the loop that stores them (the stored
    // result is the same either way).
    bool renderAhead = true;
};

// A step that failed. It was rolled back as a whole; the steps before it stay committed. The
// message, in Slovenian, names the table, the old row and the reason.
class EImportStep : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The import was stopped from outside before its end (the program is closing): the step that was
// running was rolled back as a whole, the steps before it stay committed.
class EImportStopped : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A partner's old reference: longer than four characters, its first four are the model and the
// rest, without blanks at either end, the reference; a shorter one (the empty one included) gives
// neither.
struct SplitReference
{
    bool split = false;
    QString model;
    QString reference;
};
SplitReference SplitSklic(const QString& sklic);

// An old flag as the new tables keep it: 1 for a true Boolean, a number other than 0 or such a
// number or "true" written as text; 0 for anything else, an empty value included.
int OldFlagValue(const QVariant& value);

// The text for a failed connection to the old file: "Povezava do uvozne baze ni možna." and a line
// saying why in words the user can act on; the server's own (English) text only when the reason is
// none of those known, in its place. Short enough for the message dialog to show whole.
QString ConnectionFailureText(const db::EngineFailure& failure, const QString& serverText,
                              const QString& file, int port);

// Points dbform->UvozDB at the file and connects. On failure it stays disconnected and the text for
// the user is returned; on success the empty text.
QString ConnectPreviousDatabase(const QString& file);

// Runs the ticked steps on the connected UvozDB, in their order. breathe() is called every few
// hundredths of a second while the rows are copied, and continually while a step's deletion or
// commit runs on a thread of its own, to let the windows repaint; after each breath, stopRequested()
// is asked whether to stop. Throws EImportStep for the first step that fails; no further step runs.
// Throws EImportStopped once a stop was asked for: the running step is rolled back, its deletion
// cancelled if it is under way; a commit under way is finished (that step is kept) and no further
// step runs.
void RunImport(const ImportRequest& request, const std::function<void()>& breathe = {},
               const std::function<bool()>& stopRequested = {});

} // namespace previous
