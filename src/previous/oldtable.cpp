#include "previous/oldtable.h"

#include "platform/db/BlobId.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QLocale>

namespace previous {

namespace {

// The type a dataset gives a column of this kind.
db::FieldType fieldType(const db::ColumnInfo& c)
{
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
        return c.subType == 1 ? db::FieldType::Memo : db::FieldType::Blob;
    default:
        return db::FieldType::String;
    }
}

} // namespace

OldTable::OldTable(db::Connection* connection, const QString& table) : m_blobs(connection)
{
    m_cursor = std::make_unique<db::Statement>(connection, QStringLiteral("SELECT * FROM ") + table);
    for (const db::ColumnInfo& c : m_cursor->columns()) {
        m_names.push_back(c.name);
        m_types.push_back(fieldType(c));
        m_blobColumns.push_back(c.type == SQL_BLOB);
    }
    m_cursor->open();
}

OldTable::~OldTable()
{
    try {
        m_cursor->close();
    } catch (const std::exception&) {
        // the statement is freed all the same
    }
}

int OldTable::column(const QString& name) const
{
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
    while (!m_atEnd && read < maxRows && (read == 0 || spent.elapsed() < budgetMs)) {
        if (!m_cursor->fetch()) {
            m_atEnd = true;
            m_cursor->close();
            break;
        }
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            QVariant v = m_cursor->value(c);
            if (m_blobColumns[static_cast<size_t>(c)] && !v.isNull()) {
                const QByteArray bytes = m_blobs.readBlob(v.value<db::BlobId>().quad);
                v = m_types[static_cast<size_t>(c)] == db::FieldType::Memo
                        ? QVariant(QString::fromUtf8(bytes))
                        : QVariant(bytes);
            }
            row[static_cast<size_t>(c)] = std::move(v);
        }
        m_rows.push_back(std::move(row));
        ++read;
    }
    return read;
}

void OldTable::release(qint64 row)
{
    while (!m_rows.empty() && m_first < row) {
        m_rows.pop_front();
        ++m_first;
    }
}

const QVariant& OldTable::value(qint64 row, int column) const
{
    return m_rows.at(static_cast<size_t>(row - m_first)).at(static_cast<size_t>(column));
}

QString OldTable::asString(qint64 row, int column) const
{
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
