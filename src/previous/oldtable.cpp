/*
 * Reads a table of the previous version's database through one open cursor, in slices bounded by a
 * row count and a time budget, into a deque of rows numbered from m_first. The constructor records
 * each column's dataset type, whether it is a blob and whether its text arrives as raw bytes, then
 * opens the cursor. readSlice fetches blob contents through a separate query and decodes raw-byte
 * texts as Windows-1250. A cell that does not decode is listed in m_unreadable, so reading goes on
 * past it and only value() throws for it. release drops rows from the front along with their
 * unreadable entries.
 */
#include "previous/oldtable.h"

#include "platform/db/BlobId.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"
#include "platform/text/Windows1250.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>

namespace previous {

namespace {

// The type a dataset gives a column of this kind.
db::FieldType fieldType(const db::ColumnInfo& c)
{
    // A negative scale marks a fixed-point column, e.g. scale -2 for values in hundredths, so any
    // integer storage with it reads as Numeric.
    const bool scaled = c.scale < 0;
    switch (c.type) {
    case SQL_SHORT:
        return scaled ? db::FieldType::Numeric : db::FieldType::SmallInt;
    case SQL_LONG:
        return scaled ? db::FieldType::Numeric : db::FieldType::Integer;
    case SQL_INT64:
        return scaled ? db::FieldType::Numeric : db::FieldType::LargeInt;
    case SQL_BOOLEAN:
        return db::FieldType::Boolean;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return db::FieldType::Float;
    case SQL_TYPE_DATE:
        return db::FieldType::Date;
    case SQL_TYPE_TIME:
        return db::FieldType::Time;
    case SQL_TIMESTAMP:
        return db::FieldType::DateTime;
    case SQL_BLOB:
        // Sub-type 1 is a text blob and reads as Memo; every other sub-type gives raw bytes.
        return c.subType == 1 ? db::FieldType::Memo : db::FieldType::Blob;
    default:
        return db::FieldType::String;
    }
}

// The character sets whose bytes the server passes on as they are stored.
constexpr unsigned charsetNone = 0;
constexpr unsigned charsetOctets = 1;

bool isAnsiText(const db::ColumnInfo& c)
{
    // Only these types hold text; other types' character set is ignored.
    const bool text = c.type == SQL_VARYING || c.type == SQL_TEXT || (c.type == SQL_BLOB && c.subType == 1);
    return text && (c.charSet == charsetNone || c.charSet == charsetOctets);
}

} // namespace

bool DecodeAnsiText(QByteArrayView bytes, QString& text, uchar& unassigned)
{
    // Each byte decodes to exactly one QChar, so the text is sized once and filled by index; on
    // the first unassigned byte it is cleared and that byte reported.
    text.resize(bytes.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uchar>(bytes[i]);
        const QChar c = text::decode1250(byte);
        if (c == QChar::ReplacementCharacter) {
            unassigned = byte;
            text.clear();
            return false;
        }
        out[i] = c;
    }
    return true;
}

// m_blobs shares the connection so blob contents can be read while the cursor stays open.
OldTable::OldTable(db::Connection* connection, const QString& table) : m_blobs(connection)
{
    m_cursor = std::make_unique<db::Statement>(connection, QStringLiteral("SELECT * FROM ") + table);
    for (const db::ColumnInfo& c : m_cursor->columns()) {
        m_names.push_back(c.name);
        m_types.push_back(fieldType(c));
        m_blobColumns.push_back(c.type == SQL_BLOB);
        m_ansiColumns.push_back(isAnsiText(c));
    }
    m_cursor->open();
}

OldTable::~OldTable()
{
    // A throw out of a destructor would end the program, so a failing close is swallowed.
    try {
        m_cursor->close();
    } catch (const std::exception&) {
        // the statement is freed all the same
    }
}

int OldTable::column(const QString& name) const
{
    // Linear, case-insensitive; with duplicate names the first column wins.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int OldTable::readSlice(int maxRows, int budgetMs)
{
    QElapsedTimer spent;
    spent.start();
    int read = 0;
    const int columns = static_cast<int>(m_names.size());
    // The first row is always attempted, so a call with maxRows 1 or more makes progress even when
    // budgetMs is 0; maxRows 0 reads nothing.
    while (!m_atEnd && read < maxRows && (read == 0 || spent.elapsed() < budgetMs)) {
        // At the end the cursor is closed at once and m_atEnd stops later calls from fetching.
        if (!m_cursor->fetch()) {
            m_atEnd = true;
            m_cursor->close();
            break;
        }
        // The row's number, taken before it is appended: it equals m_first plus the rows held.
        const qint64 number = rowsRead();
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const auto i = static_cast<size_t>(c);
            const bool ansi = m_ansiColumns[i];
            QVariant v;
            QByteArray blob;
            QByteArrayView bytes;
            if (m_blobColumns[i]) {
                v = m_cursor->value(c);
                if (!v.isNull()) {
                    blob = m_blobs.readBlob(v.value<db::BlobId>().quad);
                    // An empty blob still needs a non-null view, so the decode below replaces the
                    // blob id in v with a text.
                    bytes = blob.isNull() ? QByteArrayView("") : QByteArrayView(blob);
                    // Binary blobs become bytes and UTF-8 memos text here; ANSI memos keep v until
                    // the decode below.
                    if (m_types[i] != db::FieldType::Memo)
                        v = blob;
                    else if (!ansi)
                        v = QString::fromUtf8(blob);
                }
            } else if (ansi) {
                // A null view for SQL NULL leaves the value null.
                bytes = m_cursor->textBytes(c);
            } else {
                v = m_cursor->value(c);
            }
            if (ansi && !bytes.isNull()) {
                QString text;
                uchar unassigned = 0;
                // On failure the cell holds an empty text, but value() throws before anyone sees
                // it.
                if (!DecodeAnsiText(bytes, text, unassigned))
                    m_unreadable.push_back({number, c, unassigned});
                // as the connection's texts read: a fixed-width one without its padding
                v = m_cursor->columns()[i].type == SQL_TEXT ? QVariant(text.trimmed()) : QVariant(text);
            }
            row[i] = std::move(v);
        }
        m_rows.push_back(std::move(row));
        ++read;
    }
    return read;
}

void OldTable::release(qint64 row)
{
    // Stops when no rows remain, so releasing past the rows held leaves m_first at rowsRead().
    while (!m_rows.empty() && m_first < row) {
        m_rows.pop_front();
        ++m_first;
    }
    std::erase_if(m_unreadable, [row](const Unreadable& u) { return u.row < row; });
}

const QVariant& OldTable::value(qint64 row, int column) const
{
    for (const Unreadable& u : m_unreadable)
        if (u.row == row && u.column == column)
            throw EUnreadableText(
                QStringLiteral("besedila v stolpcu %1 ni mogoče prebrati: bajt 0x%2 v kodni strani "
                               "Windows-1250 ne pomeni nobenega znaka.")
                    .arg(m_names[static_cast<size_t>(column)].toUpper(),
                         QString::number(u.byte, 16).toUpper().rightJustified(2, QLatin1Char('0')))
                    .toStdString());
    // at() throws std::out_of_range for a released or unread row.
    return m_rows.at(static_cast<size_t>(row - m_first)).at(static_cast<size_t>(column));
}

bool OldTable::readable(qint64 row) const
{
    return std::none_of(m_unreadable.begin(), m_unreadable.end(),
                        [row](const Unreadable& u) { return u.row == row; });
}

QString OldTable::asString(qint64 row, int column) const
{
    // The column's type is passed so the text is formatted as a field of that type would be.
    return db::Field::toText(value(row, column), m_types[static_cast<size_t>(column)]);
}

double OldTable::asFloat(qint64 row, int column) const
{
    return db::Field::toFloat(value(row, column));
}

QDateTime OldTable::asDateTime(qint64 row, int column) const
{
    return db::Field::toDateTime(value(row, column));
}

} // namespace previous
