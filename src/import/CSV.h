#pragma once

// Unit CSV: the reader of delimited text files used by the CSV import.
//
// A TCsv holds a text as a table of lines, each line a list of fields. Each line is kept as one
// UTF-8 string with its number of fields; only the line being read or edited, the current line,
// is split into UTF-16 values. Reading every field of one line and then of the next therefore
// decodes each line once. Lines are written out in their stored form: the fields joined by the
// separator, a field enclosed only where its value needs it (a separator, CR, LF or enclosing
// character, or with Enclosing a space or tab). A UTF-8 text with an ASCII separator and
// enclosing character is kept as it stands until then.
//
// The reader is not thread-safe, not even for reading: reading a field makes its line current.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <stdexcept>
#include <string>
#include <vector>

// Every failure the reader detects itself: a malformed enclosed field ("Error at <line>, <column>:
// ..."), a UTF-16 text, an index outside the table, a negative count. Files that cannot be opened, read or
// created raise std::runtime_error instead.
class ECsvError : public std::runtime_error
{
public:
    explicit ECsvError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
};

// The line break written between lines.
enum TCsvEndOfLine
{
    ceCr = 0,
    ceLf = 1,
    ceCrLf = 2
};

struct TCsvLine
{
    std::string Line; // UTF-8, without a line break; empty while the line is current
    qint32 FieldCount = 0;
};

using TCsvLines = std::vector<TCsvLine>;
using TCsvFields = std::vector<QString>;

class TCsv
{
public:
    TCsv(QChar FieldSeparator, bool Enclosing, QChar EnclosingChar);
    virtual ~TCsv();
    TCsv(const TCsv&) = delete;
    TCsv& operator=(const TCsv&) = delete;

    // Every load appends the lines of its text to those already held. A malformed text raises
    // ECsvError and leaves the reader as it was; so does a byte text (UTF-8 or ANSI) that begins with
    // a UTF-16 byte-order mark.
    void LoadString(const QString& Text);
    void LoadWideString(const QString& Text);
    void LoadUtf8(const QByteArray& Text);       // a leading byte-order mark is dropped
    void LoadAnsiString(const QByteArray& Text); // Windows-1250
    void LoadUtf8File(const QString& FileName);
    void LoadAnsiFile(const QString& FileName);

    // The whole table as UTF-8 text, lines separated by EndOfLine, no break after the last line
    // and no byte-order mark.
    QByteArray ToUtf8(TCsvEndOfLine EndOfLine);
    QString ToString(TCsvEndOfLine EndOfLine);
    void ToUtf8File(const QString& FileName, TCsvEndOfLine EndOfLine);

    qint32 LineCount() const { return static_cast<qint32>(FLines.size()); }
    void SetLineCount(qint32 Value);

    qint32 GetFieldCount(qint32 LineIndex) const;
    void SetFieldCount(qint32 LineIndex, qint32 Value);
    qint32 FieldCount(qint32 LineIndex) const { return GetFieldCount(LineIndex); }

    QString GetField(qint32 LineIndex, qint32 FieldIndex);
    void SetField(qint32 LineIndex, qint32 FieldIndex, const QString& Value);
    QString Fields(qint32 LineIndex, qint32 FieldIndex) { return GetField(LineIndex, FieldIndex); }

    QChar FieldSeparator() const { return FFieldSeparator; }
    void SetFieldSeparator(QChar Value);
    bool Enclosing() const { return FEnclosing; }
    void SetEnclosing(bool Value);
    QChar EnclosingChar() const { return FEnclosingChar; }
    void SetEnclosingChar(QChar Value);

    void InsertLine(qint32 LineIndex);
    void DeleteLine(qint32 LineIndex);
    void InsertField(qint32 LineIndex, qint32 FieldIndex);
    void DeleteField(qint32 LineIndex, qint32 FieldIndex);

private:
    void LoadUtf16(QStringView Text);
    void LoadUtf8Owned(QByteArray Text);
    void SelectLine(qint32 LineIndex);
    void FlushCurrentLine();
    void ChangeSettings(QChar FieldSeparator, bool Enclosing, QChar EnclosingChar);
    void CheckLineIndex(qint32 LineIndex) const;
    void CheckFieldIndex(qint32 LineIndex, qint32 FieldIndex) const;

    TCsvLines FLines;
    qint32 FCurrentLine = -1;
    TCsvFields FCurrentFields;
    bool FEnclosing;
    QChar FEnclosingChar;
    QChar FFieldSeparator;
    // The current line's stored form as it was when the line became current, and whether its
    // values changed since: an unchanged line goes back as it was, without being encoded again.
    std::string FCurrentStored;
    bool FCurrentChanged = false;
};
