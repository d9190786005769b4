#include "Query.h"

#include "BlobId.h"
#include "Connection.h"
#include "Engine.h"
#include "Statement.h"

#include <QRegularExpression>

using namespace Firebird;

namespace db {

namespace {
struct Mapped
{
    FieldType type;
    ColumnKind kind;
    int size;
};

Mapped mapColumn(const ColumnInfo& c)
{
    const bool scaled = c.scale < 0;
    switch (c.type) {
    case SQL_SHORT:
        return scaled ? Mapped{FieldType::Numeric, ColumnKind::Scaled, 0}
                      : Mapped{FieldType::SmallInt, ColumnKind::Int64, 0};
    case SQL_LONG:
        return scaled ? Mapped{FieldType::Numeric, ColumnKind::Scaled, 0}
                      : Mapped{FieldType::Integer, ColumnKind::Int64, 0};
    case SQL_INT64:
        return scaled ? Mapped{FieldType::Numeric, ColumnKind::Scaled, 0}
                      : Mapped{FieldType::LargeInt, ColumnKind::Int64, 0};
    case SQL_BOOLEAN:
        return {FieldType::Boolean, ColumnKind::Int64, 0};
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return {FieldType::Float, ColumnKind::Double, 0};
    case SQL_TYPE_DATE:
        return {FieldType::Date, ColumnKind::Date, 0};
    case SQL_TYPE_TIME:
        return {FieldType::Time, ColumnKind::Time, 0};
    case SQL_TIMESTAMP:
        return {FieldType::DateTime, ColumnKind::Timestamp, 0};
    case SQL_BLOB:
        return {c.subType == 1 ? FieldType::Memo : FieldType::Blob, ColumnKind::BlobRef, 0};
    case SQL_TEXT:
    case SQL_VARYING:
        return {FieldType::String, ColumnKind::Text,
                static_cast<int>(c.charSet == 4 ? c.length / 4 : c.length)};
    default:
        return {FieldType::String, ColumnKind::Text, 0};
    }
}

bool isOldKey(const QString& name)
{
    return name.compare(QLatin1String("Old_ID"), Qt::CaseInsensitive) == 0;
}
} // namespace

Query::Query(Connection* connection, QObject* parent) : DataSet(parent), m_connection(connection) {}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    m_tableName.clear();
    m_select.reset();
    m_columnNames.clear();
    // keep the values of parameters that stay
    Params old = std::move(m_params);
    m_params = Params();
    for (const QString& name : parseSqlParams(sql).names) {
        Param& p = m_params.add(name);
        if (Param* before = old.find(name))
            p.setValue(before->value());
    }
}

void Query::setTableName(const QString& table)
{
    setSql(QStringLiteral("SELECT * FROM ") + table);
    m_tableName = table;
}

Statement& Query::cached(std::unique_ptr<Statement>& slot, const QString& sql)
{
    if (!m_connection)
        throw DatabaseError(QStringLiteral("%1: no connection").arg(objectName()).toStdString());
    if (!slot || !slot->valid())
        slot = std::make_unique<Statement>(m_connection, sql);
    return *slot;
}

void Query::bindParams(Statement& statement)
{
    const auto& names = statement.paramNames();
    for (size_t i = 0; i < names.size(); ++i)
        statement.setParam(static_cast<int>(i), m_params.byName(names[i]).value());
}

void Query::doOpen()
{
    Statement& select = cached(m_select, m_sql);
    bindParams(select);
    select.open();

    const auto& cols = select.columns();
    std::vector<FieldDef> defs;
    std::vector<ColumnKind> kinds;
    m_columnNames.clear();
    for (const ColumnInfo& c : cols) {
        const Mapped m = mapColumn(c);
        defs.push_back(FieldDef{c.name, m.type, m.size, -c.scale});
        kinds.push_back(m.kind);
        m_columnNames << c.name;
    }
    defineFields(defs, kinds);

    RowBuilder builder(static_cast<int>(cols.size()));
    try {
        while (select.fetch())
            addRow(select.packRow(builder, kinds));
    } catch (...) {
        select.close();
        throw;
    }
    select.close();
}

void Query::execute()
{
    Statement& statement = cached(m_select, m_sql);
    bindParams(statement);
    statement.execute();
    m_rowsAffected = static_cast<int>(statement.affected());
}

// --- the statements of a table dataset -------------------------------------------------------

QString Query::updatingTable() const
{
    if (!m_tableName.isEmpty())
        return m_tableName.toUpper();
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = from.match(m_sql);
    return match.hasMatch() ? match.captured(1).toUpper() : QString();
}

void Query::requireTable() const
{
    if (updatingTable().isEmpty() || m_keyField.isEmpty() || m_columnNames.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the dataset has no table, key or columns to write")
                                .arg(objectName())
                                .toStdString());
}

QString Query::columnList(const QString& prefix) const
{
    QStringList parts;
    for (const QString& c : m_columnNames)
        parts << prefix + c;
    return parts.join(QStringLiteral(", "));
}

QString Query::insertSql() const
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(updatingTable(), columnList(QString()), columnList(QStringLiteral(":")));
}

QString Query::updateSql() const
{
    QStringList sets;
    for (const QString& c : m_columnNames)
        sets << QStringLiteral("%1 = :%1").arg(c);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :Old_%3")
        .arg(updatingTable(), sets.join(QStringLiteral(", ")), m_keyField.toUpper());
}

QString Query::deleteSql() const
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = :Old_%2").arg(updatingTable(), m_keyField.toUpper());
}

QString Query::refreshSql() const
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :%3")
        .arg(columnList(QString()), updatingTable(), m_keyField.toUpper());
}

QString Query::lockSql() const
{
    return QStringLiteral("SELECT NULL FROM %1 WHERE %2 = :Old_%2 FOR UPDATE WITH LOCK")
        .arg(updatingTable(), m_keyField.toUpper());
}

QString Query::recordCountSql() const
{
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS C  FROM %1) q").arg(updatingTable());
}

int Query::keyColumn() const
{
    if (m_keyField.isEmpty())
        return -1;
    const Field* f = findField(m_keyField);
    return f ? f->index() : -1;
}

qint64 Query::nextKey()
{
    Statement& s = cached(m_generatorStmt,
                          QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(m_generator));
    s.open();
    const bool got = s.fetch();
    const QVariant v = got ? s.value(0) : QVariant();
    s.close();
    return v.toLongLong();
}

void Query::doInitRecord(std::vector<QVariant>& buffer)
{
    const int key = keyColumn();
    if (key >= 0 && !m_generator.isEmpty())
        buffer[key] = fields()[key]->convert(QVariant(static_cast<qlonglong>(nextKey())));
}

void Query::runWrite(Statement& statement, const std::vector<QVariant>& buffer, const QVariant& oldKey)
{
    const auto& names = statement.paramNames();
    for (size_t i = 0; i < names.size(); ++i) {
        QVariant v;
        if (isOldKey(names[i]))
            v = oldKey;
        else
            v = buffer[fieldByName(names[i]).index()];
        statement.setParam(static_cast<int>(i), v);
    }
    statement.execute();
}

void Query::doInsertRecord(std::vector<QVariant>& buffer)
{
    requireTable();
    Statement& s = cached(m_insert, insertSql());
    runWrite(s, buffer, QVariant());
}

void Query::doUpdateRecord(const PackedRow& old, std::vector<QVariant>& buffer)
{
    requireTable();
    Statement& s = cached(m_update, updateSql());
    runWrite(s, buffer, old.value(layout(), keyColumn()));
    if (s.affected() != 1)
        throw DatabaseError(
            QStringLiteral("Update failed. Found %1 records").arg(s.affected()).toStdString());
}

void Query::doDeleteRecord(const PackedRow& row)
{
    requireTable();
    Statement& s = cached(m_delete, deleteSql());
    std::vector<QVariant> none(fieldCount());
    runWrite(s, none, row.value(layout(), keyColumn()));
    if (s.affected() != 1)
        throw DatabaseError(
            QStringLiteral("Delete failed. Found %1 records").arg(s.affected()).toStdString());
}

PackedRow Query::doReadBack(const std::vector<QVariant>& buffer)
{
    // Blobs written with the row have new ids in the database: read the row back to get them.
    bool wroteBlob = false;
    for (int c = 0; c < fieldCount() && !wroteBlob; ++c)
        wroteBlob = layout().kinds[c] == ColumnKind::BlobRef && !buffer[c].isNull() &&
                    buffer[c].userType() != qMetaTypeId<BlobId>();
    if (!wroteBlob)
        return {};
    Statement& s = cached(m_refresh, refreshSql());
    s.setParam(0, buffer[keyColumn()]);
    s.open();
    PackedRow row;
    if (s.fetch()) {
        RowBuilder builder(fieldCount());
        row = s.packRow(builder, layout().kinds);
    }
    s.close();
    return row;
}

void Query::refreshRecord()
{
    checkActive();
    requireTable();
    if (recNo() < 0)
        return;
    Statement& s = cached(m_refresh, refreshSql());
    s.setParam(0, valueAt(recNo(), keyColumn()));
    s.open();
    const bool found = s.fetch();
    PackedRow row;
    if (found) {
        RowBuilder builder(fieldCount());
        row = s.packRow(builder, layout().kinds);
    }
    s.close();
    if (!found)
        throw DatabaseError("Refresh failed. Found 0 records");
    replaceRow(recNo(), std::move(row));
}

void Query::lockRecord()
{
    checkActive();
    requireTable();
    Statement& s = cached(m_lock, lockSql());
    s.setParam(0, valueAt(recNo(), keyColumn()));
    s.execute();
}

int Query::countRecords()
{
    requireTable();
    std::unique_ptr<Statement> s;
    Statement& count = cached(s, recordCountSql());
    count.open();
    const int n = count.fetch() ? count.value(0).toInt() : 0;
    count.close();
    return n;
}

QByteArray Query::readBlob(const QByteArray& blobId) const
{
    return engine::guarded([&] {
        engine::Status status;
        ISC_QUAD id{};
        std::memcpy(&id, blobId.constData(), std::min<qsizetype>(sizeof id, blobId.size()));
        IBlob* blob =
            m_connection->attachment()->openBlob(&status, m_connection->transaction(), &id, 0, nullptr);
        QByteArray out;
        try {
            char buffer[32768];
            for (;;) {
                unsigned got = 0;
                const int rc = blob->getSegment(&status, sizeof buffer, buffer, &got);
                if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                    out.append(buffer, got);
                else
                    break;
            }
            blob->close(&status);
        } catch (...) {
            blob->release();
            throw;
        }
        return out;
    });
}

QVariant Query::fetchBlob(const PackedRow& row, int column) const
{
    const QByteArray bytes = readBlob(QByteArray(row.data(column), row.size(column)));
    if (fields()[column]->dataType() == FieldType::Memo)
        return QString::fromUtf8(bytes);
    return bytes;
}

} // namespace db
