#pragma once

// The CSV import run: every data line of a CSV file becomes a new payment order of the shared
// orders dataset dbform->Obrazci, in file order, in the connection's open transaction. Nothing is
// committed here; the import form's "Potrdi" or "Prekliči" ends the transaction.

#include "import/importtemplate.h"

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

class TCsv;

// The file being imported and the index of its line being imported (from 0 over all lines of the
// file); both are set only while a run goes on.
extern TCsv* ImportCsv;
extern qint32 ImportLine;

// The text with its column placeholders replaced by fields of line ImportLine of ImportCsv.
QString ExpandColumnPlaceholders(const QString& Text);

// What a run is asked to do.
struct ImportOptions
{
    QString FileName;
    QChar Separator; // null when none was chosen: the run refuses to start
    bool Utf8 = false;
    bool Header = false;    // the first line holds column titles and is not imported
    bool DeleteAll = false; // delete every existing order first (in the same transaction)
    ImportTemplate Mapping; // the mapping edits' texts and the flag boxes (unset counts as unticked)
    // Threads that render QR symbols ahead of the rows; 0 renders each symbol as its row is stored.
    // The orders, their codes and the findings are the same either way.
    int RenderThreads = 0;
};

// Where a run reports to: the import form, or a test.
class ImportObserver
{
public:
    virtual ~ImportObserver() = default;
    // Before the first line: the progress is "0 / 0", the bar runs from 0 to Last.
    virtual void Started(int Last) = 0;
    // One line of findings.
    virtual void Finding(const QString& Line) = 0;
    // After each row is posted.
    virtual void Progress(int Line, int Last) = 0;
    // Lets pending window messages run.
    virtual void ProcessEvents() {}
    // Asked before each row: true ends the run there, the rows posted so far left pending.
    virtual bool StopRequested() { return false; }
};

// The progress text of a line: "3 / 9".
QString ImportProgressText(int Line, int Last);

// An error that ended a run inside its loop: the original message with the line of the file
// (counted from 1, as an editor shows it) where it happened, and how many orders were imported
// before it, which "Potrdi" saves and "Prekliči" discards.
class EImportError : public std::runtime_error
{
public:
    EImportError(const QString& Message, int FileLine, int Imported);
    int FileLine() const { return m_fileLine; }

private:
    int m_fileLine;
};

// The message when no separator was chosen.
QString NoSeparatorMessage();

// Runs the import and returns the number of orders imported. Observer.StopRequested() is asked
// before each row; when it says so, the run ends there and returns the orders imported so far. A file that
// cannot be read or that the reader refuses raises its error before anything is deleted or imported; an error
// inside the loop (a bad placeholder, a column the line lacks, a character the QR code cannot hold, the
// database refusing a row) raises EImportError, leaving the rows posted before it pending in the transaction
// and the row being built unposted. The orders dataset's signals to its views are held back while the loop
// runs and released at its end, also after an error. Raises std::invalid_argument with NoSeparatorMessage()
// when Options.Separator is null.
int RunCsvImport(const ImportOptions& Options, ImportObserver& Observer);
