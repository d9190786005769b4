#pragma once

#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {
class Connection;
class Statement;
} // namespace db

namespace previous {

// A text of the old table that cannot be read; the message, in Slovenian, names the column and the
// byte (the caller knows the table and the row).
class EUnreadableText : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Text in the ANSI code page of the previous version's Windows (Windows-1250). Returns false, with
// the first byte that the code page leaves unassigned, when the bytes are not such a text.
bool DecodeAnsiText(QByteArrayView bytes, QString& text, uchar& unassigned);

// A table of the previous version's database, read through a cursor a slice at a time, so that no
// single call to the server keeps the windows from repainting for long. The rows read and not yet
// released are held by their number in the table (0-based); their values read as the program's
// datasets give them (asString, asFloat and asDateTime of a field of the same type).
//
// Texts come as the server gives them in the connection's UTF-8, except from columns (and text
// blobs) whose character set is NONE or OCTETS: the server passes their bytes on as stored, and the
// previous version stored them in the ANSI code page of the Windows it ran on, Windows-1250. Those
// are decoded as Windows-1250. A text with a byte that the code page leaves unassigned cannot be
// read: asking for its value throws EUnreadableText, and the rows before it read as usual.
class OldTable
{
public:
    // Opens "SELECT * FROM table" on the connection (in its transaction); throws the database's error.
    OldTable(db::Connection* connection, const QString& table);
    ~OldTable();
    OldTable(const OldTable&) = delete;
    OldTable& operator=(const OldTable&) = delete;

    // A column's index by name, whatever its case; -1 when the table has none.
    int column(const QString& name) const;

    // Reads up to maxRows further rows, stopping earlier once budgetMs have passed (one row at least);
    // returns how many were read.
    int readSlice(int maxRows, int budgetMs);
    bool atEnd() const { return m_atEnd; }
    // The number of the row the next slice starts with: every row before it has been read.
    qint64 rowsRead() const { return m_first + static_cast<qint64>(m_rows.size()); }
    // Forgets the rows before row; they may no longer be asked for.
    void release(qint64 row);

    // Values of a row read and not released.
    const QVariant& value(qint64 row, int column) const; // throws EUnreadableText
    // Whether every text of a row read and not released could be read.
    bool readable(qint64 row) const;
    bool isNull(qint64 row, int column) const { return value(row, column).isNull(); }
    QString asString(qint64 row, int column) const; // null gives ""
    double asFloat(qint64 row, int column) const;   // null gives 0; text that is not a number throws
    QDateTime asDateTime(qint64 row, int column) const;

private:
    std::unique_ptr<db::Statement> m_cursor;
    db::Query m_blobs; // reads the blobs of the connection
    std::vector<QString> m_names;
    std::vector<db::FieldType> m_types;
    std::vector<bool> m_blobColumns;
    std::vector<bool> m_ansiColumns; // texts in Windows-1250 bytes (the set NONE or OCTETS)
    // The cells of the rows held whose text could not be read, with the byte that stopped it.
    struct Unreadable
    {
        qint64 row;
        int column;
        uchar byte;
    };
    std::vector<Unreadable> m_unreadable;
    std::deque<std::vector<QVariant>> m_rows;
    qint64 m_first = 0; // the number of m_rows.front()
    bool m_atEnd = false;
};

} // namespace previous
