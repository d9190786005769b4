#include "Query.h"

#include "BlobId.h"
#include "Connection.h"
#include "Decimal.h"
#include "Engine.h"
#include "RowReader.h"
#include "Statement.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <exception>

using namespace Firebird;

namespace db {

namespace {
// How long reading every row at once waits for the reader at a time.
constexpr qint64 readAllWaitNs = 100'000'000;
constexpr size_t readAllBatchRows = 8192;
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
    resetStatements();
    m_columnNames.clear();
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = from.match(m_sql);
    m_updatingTable = match.hasMatch() ? match.captured(1).toUpper() : QString();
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
    m_updatingTable = table.toUpper();
}

void Query::setReadOrder(const QString& orderBy)
{
    if (orderBy == m_readOrder)
        return;
    close();
    m_readOrder = orderBy;
    m_select.reset();
}

QString Query::selectSql() const
{
    return m_readOrder.isEmpty() ? m_sql : m_sql + QStringLiteral("\nORDER BY ") + m_readOrder;
}

// The engine sorts numbers, dates and times as sortedOrder() does, nulls first when ascending and
// last when descending; texts it sorts by its own collation, which may differ. A read order of one
// column of a table's rows as they stand is the order of that column.
bool Query::readsInOrderOf(int column, Qt::SortOrder order) const
{
    static const QRegularExpression wholeRows(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+\\w+\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression oneColumn(
        QStringLiteral("^\\s*(\\w+)(?:\\s+(ASC|ASCENDING|DESC|DESCENDING))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (column < 0 || column >= fieldCount())
        return false;
    const ColumnKind kind = layout().kinds[column];
    if (kind == ColumnKind::Text || kind == ColumnKind::Bytes || kind == ColumnKind::BlobRef)
        return false;
    const QRegularExpressionMatch term = oneColumn.match(m_readOrder);
    if (!term.hasMatch() || !wholeRows.match(m_sql).hasMatch())
        return false;
    const bool descending = term.captured(2).startsWith(QLatin1String("DESC"), Qt::CaseInsensitive);
    const Field* field = findField(term.captured(1));
    return field && field->index() == column && descending == (order == Qt::DescendingOrder);
}

void Query::setKeyFields(const QString& field)
{
    m_keyField = field;
    resetWrites();
}

void Query::setKeyGenerator(const QString& generator)
{
    m_generator = generator;
    resetWrites();
}

void Query::resetStatements()
{
    m_select.reset();
    resetWrites();
}

// The statements made from the table, its key and its columns.
void Query::resetWrites()
{
    m_refresh.reset();
    m_lock.reset();
    m_generatorStmt.reset();
    m_insert = Write();
    m_insertKeyed = Write();
    m_update = Write();
    m_delete = Write();
    m_partialInserts.clear();
    m_omittable = 0;
    m_omittableKnown = false;
    m_lastInsert = nullptr;
}

Statement& Query::cached(std::unique_ptr<Statement>& slot, const QString& sql)
{
    return prepared(slot, [&] { return sql; });
}

// The statement text is made only when the statement has to be prepared.
template <typename MakeSql>
Statement& Query::prepared(std::unique_ptr<Statement>& slot, MakeSql makeSql)
{
    if (!m_connection)
        throw DatabaseError(QStringLiteral("%1: no connection").arg(objectName()).toStdString());
    if (!slot || !slot->valid())
        slot = std::make_unique<Statement>(m_connection, makeSql());
    return *slot;
}

template <typename MakeSql>
Query::Write& Query::preparedWrite(Write& write, MakeSql makeSql)
{
    Statement* before = write.statement.get();
    prepared(write.statement, makeSql);
    if (write.statement.get() != before || write.columns.empty()) {
        const auto& names = write.statement->paramNames();
        write.columns.assign(names.size(), -1);
        for (size_t i = 0; i < names.size(); ++i)
            if (!isOldKey(names[i]))
                write.columns[i] = fieldByName(names[i]).index();
    }
    return write;
}

void Query::bindParams(Statement& statement)
{
    const auto& names = statement.paramNames();
    for (size_t i = 0; i < names.size(); ++i)
        statement.setParam(static_cast<int>(i), m_params.byName(names[i]).value());
}

void Query::doOpen()
{
    Statement& select = cached(m_select, selectSql());
    bindParams(select);
    select.open();

    const auto& cols = select.columns();
    std::vector<FieldDef> defs;
    std::vector<ColumnKind> kinds;
    QStringList names;
    for (const ColumnInfo& c : cols) {
        const Mapped m = mapColumn(c);
        defs.push_back(FieldDef{c.name, m.type, m.size, -c.scale});
        kinds.push_back(m.kind);
        names << c.name;
    }
    if (names != m_columnNames)
        resetWrites();
    m_columnNames = std::move(names);
    defineFields(defs, kinds);

    // The first rows here, the rest by a reader of their own: taken over in slices, or here and
    // now, the packing overlapping the fetching.
    bool more = readRows(firstBatchRows);
    if (more) {
        select.readAhead();
        if (!readInSlices()) {
            // in large batches, which wakes this thread less often
            while (takeRows(readAllWaitNs, -1, readAllBatchRows)) {
            }
            more = false;
        }
    }
    setReading(more);
}

bool Query::readRows(int maxRows)
{
    Statement& select = *m_select;
    RowBuilder builder(fieldCount());
    try {
        for (int n = 0; n != maxRows; ++n) {
            if (!select.fetch()) {
                select.close();
                return false;
            }
            addRow(select.packRow(builder));
        }
        return true;
    } catch (...) {
        select.close();
        throw;
    }
}

bool Query::doFetch(qint64 budgetNs, int maxRows)
{
    return takeRows(budgetNs, maxRows, 1);
}

// doFetch(), waiting for so many rows at a time when fewer are ready.
bool Query::takeRows(qint64 budgetNs, int maxRows, size_t enough)
{
    RowReader* reader = m_select ? m_select->reader() : nullptr;
    if (!reader)
        return false; // gone with the connection
    std::vector<PackedRow> taken;
    bool more = false;
    std::exception_ptr failure; // after the rows read before it
    try {
        more = reader->take(taken, maxRows < 0 ? SIZE_MAX : static_cast<size_t>(maxRows), budgetNs, enough);
    } catch (...) {
        failure = std::current_exception();
    }
    for (PackedRow& row : taken)
        addRow(std::move(row));
    if (!more)
        m_select->close();
    if (failure)
        std::rethrow_exception(failure);
    return more;
}

void Query::doStopReading()
{
    if (m_select)
        m_select->close();
}

void Query::execute()
{
    fetchAll(); // the statement is the one that reads the rows
    Statement& statement = cached(m_select, selectSql());
    bindParams(statement);
    statement.execute();
    m_rowsAffected = static_cast<int>(statement.affected());
}

// --- the statements of a table dataset -------------------------------------------------------

QString Query::updatingTable() const
{
    return m_updatingTable;
}

void Query::requireTable() const
{
    if (m_updatingTable.isEmpty() || m_keyField.isEmpty() || m_columnNames.isEmpty())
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
    Statement& s = prepared(m_generatorStmt, [&] {
        return QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(m_generator);
    });
    return s.fetchSingleton() ? s.value(0).toLongLong() : 0;
}

// The new record's key comes from the generator: when someone reads it, or else with the insert
// itself, which spares a statement per record.
void Query::doInitRecord(std::vector<QVariant>& buffer)
{
    const int key = keyColumn();
    if (key >= 0 && !m_generator.isEmpty())
        buffer[key] = pendingValue();
}

QVariant Query::doResolvePending(int column)
{
    if (column != keyColumn() || m_generator.isEmpty())
        return QVariant();
    return fields()[column]->convert(QVariant(static_cast<qlonglong>(nextKey())));
}

// insertSql() of a table dataset: with a key still to come, the key is taken from the generator in
// the insert itself and given back; a key already known goes as the other values do. With sent,
// only the columns whose bits it sets (and the key).
QString Query::insertWithKeySql(bool keyPending, quint64 sent) const
{
    QStringList names, values;
    const QString key = m_keyField.toUpper();
    for (qsizetype i = 0; i < m_columnNames.size(); ++i) {
        const QString& c = m_columnNames[i];
        const bool isKey = c.compare(key, Qt::CaseInsensitive) == 0;
        if (!isKey && i < 64 && !(sent >> i & 1))
            continue;
        names << c;
        values << (isKey && keyPending ? QStringLiteral("NEXT VALUE FOR %1").arg(m_generator)
                                       : QLatin1Char(':') + c);
    }
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(updatingTable(), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    return keyPending ? insert + QStringLiteral(" RETURNING ") + key : insert;
}

// The columns that the engine stores as null whether an insert names them with a null or leaves
// them out: those of a table (not a view) with no default of their own or of their domain, not
// computed and not an identity. Asked of the database once; when it cannot tell, none.
quint64 Query::omittable()
{
    if (m_omittableKnown)
        return m_omittable;
    m_omittableKnown = true;
    m_omittable = 0;
    try {
        Statement s(m_connection,
                    QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                                   "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                   "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                                   "WHERE RF.RDB$RELATION_NAME = :T AND R.RDB$VIEW_BLR IS NULL "
                                   "AND RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL "
                                   "AND F.RDB$COMPUTED_BLR IS NULL AND RF.RDB$IDENTITY_TYPE IS NULL"));
        s.setParam(0, updatingTable());
        s.open();
        quint64 found = 0;
        while (s.fetch()) {
            const qsizetype i = m_columnNames.indexOf(s.value(0).toString());
            if (i >= 0 && i < 64)
                found |= quint64(1) << i;
        }
        s.close();
        m_omittable = found;
    } catch (const DatabaseError&) {
    }
    return m_omittable;
}

// The insert for the record: the columns it leaves null that could as well be left out are, so
// that the engine has less to take in; a pattern of them not met before, while there are few, gets
// a statement of its own.
Query::Write& Query::insertWrite(const std::vector<QVariant>& buffer)
{
    constexpr size_t patterns = 4;
    quint64 left = 0;
    const int key = keyColumn();
    const bool keyPending = isPending(buffer[static_cast<size_t>(key)]);
    Write& whole = keyPending ? m_insert : m_insertKeyed;
    const auto wholeSql = [this, keyPending] { return insertWithKeySql(keyPending); };
    for (quint64 omit = omittable(); omit; omit &= omit - 1) {
        const int c = std::countr_zero(omit);
        if (c != key && !buffer[static_cast<size_t>(c)].isValid()) // a null as the fields keep it
            left |= quint64(1) << c;
    }
    if (!left)
        return preparedWrite(whole, wholeSql);
    const quint64 sent = ~left;
    auto it = std::find_if(m_partialInserts.begin(), m_partialInserts.end(), [&](const PartialInsert& p) {
        return p.sent == sent && p.keyPending == keyPending;
    });
    if (it == m_partialInserts.end()) {
        if (m_partialInserts.size() >= patterns)
            return preparedWrite(whole, wholeSql);
        m_partialInserts.reserve(patterns); // the last insert is pointed to across calls
        it = m_partialInserts.insert(m_partialInserts.end(), {sent, keyPending, Write()});
    }
    return preparedWrite(it->write, [this, sent, keyPending] { return insertWithKeySql(keyPending, sent); });
}

// The values go from the buffer as they stand, without copies; a key still to come goes as null.
// A decimal number the row could not keep is refused before anything is written.
void Query::runWrite(Write& write, const std::vector<QVariant>& buffer, const QVariant& oldKey)
{
    static const QVariant none;
    const RowLayout& kept = layout();
    QVarLengthArray<const QVariant*, 64> values(static_cast<qsizetype>(write.columns.size()));
    for (size_t i = 0; i < write.columns.size(); ++i) {
        const int column = write.columns[i];
        const QVariant& v = column < 0 ? oldKey : buffer[column];
        if (column >= 0 && kept.kinds[column] == ColumnKind::Scaled && !v.isNull()) {
            const int scale = kept.scales[column];
            const double d = v.toDouble();
            // clearly within 64 bits of units, or else as the row would round it
            if (!(scale >= 0 && scale <= 18 && std::fabs(d) * powerOf10(scale) < 9e18) &&
                !roundDecimal(d, scale))
                throw DatabaseError("Število " + v.toString().toStdString() + " je preveliko za stolpec.");
        }
        values[static_cast<qsizetype>(i)] = isPending(v) ? &none : &v;
    }
    Statement& statement = *write.statement;
    if (m_writeRunner) {
        setWriteAway(true);
        const auto back = qScopeGuard([this] { setWriteAway(false); });
        m_writeRunner([&] { statement.execute(values.data()); });
    } else
        statement.execute(values.data());
}

void Query::doInsertRecord(std::vector<QVariant>& buffer)
{
    requireTable();
    const int key = keyColumn();
    if (key < 0 || m_generator.isEmpty()) {
        m_lastInsert = &preparedWrite(m_insert, [this] { return insertSql(); });
        runWrite(*m_lastInsert, buffer, QVariant());
        return;
    }
    Write& write = insertWrite(buffer);
    m_lastInsert = &write;
    runWrite(write, buffer, QVariant());
    if (isPending(buffer[key]))
        buffer[key] = fields()[key]->convert(write.statement->value(0));
}

void Query::doUpdateRecord(const PackedRow& old, std::vector<QVariant>& buffer)
{
    requireTable();
    Statement& s = *preparedWrite(m_update, [this] { return updateSql(); }).statement;
    runWrite(m_update, buffer, old.value(layout(), keyColumn()));
    if (s.affected() != 1)
        throw DatabaseError(
            QStringLiteral("Update failed. Found %1 records").arg(s.affected()).toStdString());
}

void Query::doDeleteRecord(const PackedRow& row)
{
    requireTable();
    Statement& s = *preparedWrite(m_delete, [this] { return deleteSql(); }).statement;
    std::vector<QVariant> none(fieldCount());
    runWrite(m_delete, none, row.value(layout(), keyColumn()));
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
    if (!wroteBlob) {
        // the row as the engine got it, without converting its values once more
        Write& write = state() == State::Insert && m_lastInsert ? *m_lastInsert : m_update;
        if (!write.statement || !write.statement->valid())
            return {};
        return write.statement->packRow(layout(), write.columns, buffer);
    }
    Statement& s = prepared(m_refresh, [this] { return refreshSql(); });
    s.setParam(0, buffer[keyColumn()]);
    s.open();
    PackedRow row;
    if (s.fetch()) {
        RowBuilder builder(fieldCount());
        row = s.packRow(builder);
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
    Statement& s = prepared(m_refresh, [this] { return refreshSql(); });
    s.setParam(0, valueAt(recNo(), keyColumn()));
    s.open();
    const bool found = s.fetch();
    PackedRow row;
    if (found) {
        RowBuilder builder(fieldCount());
        row = s.packRow(builder);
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
    Statement& s = prepared(m_lock, [this] { return lockSql(); });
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
