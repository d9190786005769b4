/*
 * Prepares one SQL statement with named parameters on a Firebird connection, sends QVariant
 * parameters in the engine's message format, and reads results back as QVariants, raw text views
 * or packed rows. buildInput turns each value into a Wire entry and a five-number signature,
 * rebuilds the input metadata and message only when that signature changes, then writes the values
 * into m_in; execute, open and fetchSingleton all go through it. Results of execute and
 * fetchSingleton land in m_out, which value and textBytes read, while open leaves a cursor whose
 * rows fetchInto copies into a caller's buffer that packMessage can turn into a PackedRow. packRow
 * reuses the wire and message of the last buildInput, so it must follow one. A registry of
 * statements per connection lets invalidateAll release the engine handles of every statement on a
 * connection.
 */
#include "Statement.h"

#include "BlobId.h"
#include "Connection.h"
#include "Decimal.h"
#include "Engine.h"
#include "Params.h"
#include "RowReader.h"
#include "Timestamps.h"

#include <QDateTime>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>

using namespace Firebird;

namespace db {

namespace {
// Every live Statement, grouped by the connection it was prepared on; the constructor adds to it,
// the destructor removes from it and drops a connection's entry once its set empties, and
// invalidateAll walks one set.
std::unordered_map<Connection*, std::set<Statement*>>& registry()
{
    static std::unordered_map<Connection*, std::set<Statement*>> r;
    return r;
}

// Character-set ids compared with and written to the engine's metadata: charsetOctets marks raw
// byte parameters, charsetUtf8 marks text sent or described as UTF-8.
constexpr unsigned charsetOctets = 1;
constexpr unsigned charsetUtf8 = 4;

// Reads a T from any position of an engine message through memcpy, so fields at unaligned offsets
// are read without alignment or aliasing concerns; store is its counterpart for writing.
template <typename T>
T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Whether a whole number of units of 10^scale (scale <= 0) fits the engine's type of a whole-number
// column, so that the engine stores it as sent. False for other columns and for numbers out of their
// range, which go as they are so that the engine reports the overflow.
bool fitsWholeColumn(unsigned type, int64_t units)
{
    switch (type) {
    case SQL_SHORT:
        return units >= INT16_MIN && units <= INT16_MAX;
    case SQL_LONG:
        return units >= INT32_MIN && units <= INT32_MAX;
    case SQL_INT64:
        return true;
    default:
        return false;
    }
}

// A number's value, read directly for the kinds fields keep.
int64_t wholeOf(const QVariant& v, int typeId)
{
    // Int and LongLong are read from the variant's storage without conversion; every other kind,
    // booleans included, goes through toLongLong, so true gives 1.
    switch (typeId) {
    case QMetaType::Int:
        return *static_cast<const int*>(v.constData());
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(v.constData());
    default:
        return v.toLongLong();
    }
}

double realOf(const QVariant& v, int typeId)
{
    return typeId == QMetaType::Double ? *static_cast<const double*>(v.constData()) : v.toDouble();
}

// Converts a number to whole units of 10^scale, or nullopt when that cannot be done exactly: the
// scale must lie in -18..0 and an integer is multiplied by 10 once per decimal place with overflow
// checked, so 7 at scale -2 becomes 700, while a product past int64 gives nullopt.
std::optional<int64_t> scaledUnits(const QVariant& v, int typeId, int scale)
{
    if (scale > 0 || scale < -18)
        return std::nullopt;
    if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
        if (scale == 0)
            return std::nullopt; // a fraction in a whole-number column: the engine's own rounding
        // rounded as the dataset rounds the number it keeps, so the row reads back as it was shown
        return roundDecimal(realOf(v, typeId), -scale);
    }
    // Reading such a value through toLongLong would not keep it, so it is refused before wholeOf.
    if (typeId == QMetaType::ULongLong && v.toULongLong() > uint64_t(INT64_MAX))
        return std::nullopt;
    int64_t units = wholeOf(v, typeId);
    for (int i = 0; i < -scale; ++i)
        if (__builtin_mul_overflow(units, 10, &units))
            return std::nullopt;
    return units;
}

// Reads every column of a message's metadata into ColumnInfo, preferring the alias as the name and
// using the field name only when the alias is empty.
std::vector<ColumnInfo> describe(IMessageMetadata* meta)
{
    engine::Status status;
    std::vector<ColumnInfo> cols(meta->getCount(&status));
    for (unsigned i = 0; i < cols.size(); ++i) {
        ColumnInfo& c = cols[i];
        c.name = QString::fromUtf8(meta->getAlias(&status, i));
        if (c.name.isEmpty())
            c.name = QString::fromUtf8(meta->getField(&status, i));
        // Firebird's type codes set the low bit when a column accepts null; clearing it lets the
        // switches compare with the plain SQL_ constants, and buildInput sets it again on every
        // parameter.
        c.type = meta->getType(&status, i) & ~1u;
        c.subType = meta->getSubType(&status, i);
        c.scale = meta->getScale(&status, i);
        c.length = meta->getLength(&status, i);
        c.charSet = meta->getCharSet(&status, i);
        c.offset = meta->getOffset(&status, i);
        c.nullOffset = meta->getNullOffset(&status, i);
    }
    return cols;
}
} // namespace

// One parameter as it will be sent: type, length, character set, subtype and scale form its part
// of the input signature, and the value waits in whole for whole-number types, real for doubles
// and bytes for text and blobs.
struct Statement::Wire
{
    unsigned type, length, charSet, subType;
    int scale;
    bool null;
    QByteArray bytes; // text, or a blob's contents to write, or a blob id
    // newBlob means bytes hold contents for a blob created at send time, not the id of an existing
    // blob.
    bool newBlob = false;
    bool direct = false; // a text encoded straight into the message
    qint64 whole = 0;
    double real = 0;
};

// Parses the named parameters out of the text, prepares the rewritten text in the connection's
// current transaction and keeps both the described input and the output metadata; m_out is sized
// once to the output message, so value and textBytes read from a buffer of fixed layout.
Statement::Statement(Connection* connection, const QString& sql) : m_connection(connection), m_sql(sql)
{
    ParsedSql parsed = parseSqlParams(sql);
    m_paramNames = std::move(parsed.names);
    m_values.resize(m_paramNames.size());
    const QByteArray text = parsed.text.toUtf8();
    engine::guarded([&] {
        engine::Status status;
        ITransaction* tra = m_connection->transaction();
        m_statement = m_connection->attachment()->prepare(&status, tra, 0, text.constData(), 3,
                                                          IStatement::PREPARE_PREFETCH_METADATA);
        // Plain selects and select-for-update both count as selects, which execute runs through a
        // cursor.
        m_isSelect = m_statement->getType(&status) == isc_info_sql_stmt_select ||
                     m_statement->getType(&status) == isc_info_sql_stmt_select_for_upd;
        m_described = m_statement->getInputMetadata(&status);
        m_described_columns = describe(m_described);
        m_outMeta = m_statement->getOutputMetadata(&status);
        m_columns = describe(m_outMeta);
        m_out.resize(m_outMeta->getMessageLength(&status));
    });
    // Registered so that invalidateAll on this connection reaches this statement.
    registry()[m_connection].insert(this);
}

Statement::~Statement()
{
    // Engine handles are released first, then the statement leaves the registry, and the
    // connection's entry goes when this was its last statement so the map keeps no empty sets.
    invalidate();
    auto it = registry().find(m_connection);
    if (it != registry().end()) {
        it->second.erase(this);
        if (it->second.empty())
            registry().erase(it);
    }
}

void Statement::invalidateAll(Connection* connection)
{
    // Releases the handles of every statement prepared on the connection but leaves them
    // registered; afterwards fetchInto on any of them returns false because its cursor is null.
    auto it = registry().find(connection);
    if (it == registry().end())
        return;
    for (Statement* s : it->second)
        s->invalidate();
}

void Statement::invalidate()
{
    // The reader goes first, while the cursor and metadata it was built alongside still exist.
    m_reader.reset();
    auto release = [](auto*& p) {
        if (p)
            p->release();
        p = nullptr;
    };
    // A successful close also frees the cursor object in the engine's interface, so only a failed
    // close needs release; either way the pointer ends null and the engine error is not passed on.
    if (m_cursor) {
        try {
            engine::Status status;
            m_cursor->close(&status);
            m_cursor = nullptr;
        } catch (const FbException&) {
            release(m_cursor);
        }
    }
    release(m_inMeta);
    release(m_described);
    release(m_outMeta);
    if (m_statement) {
        try {
            engine::Status status;
            m_statement->free(&status);
            m_statement = nullptr;
        } catch (const FbException&) {
            release(m_statement);
        }
    }
    // Clearing the saved signature makes the next buildInput rebuild input metadata instead of
    // comparing against metadata that was just released.
    m_inSignature.clear();
}

// Each parameter is sent in the kind of the value given to it; the engine converts it to the
// column's type (and refuses what does not fit). A number for a whole-number or decimal column
// goes in the column's own type and scale instead, so that the engine need not convert it.
void Statement::buildInput(const QVariant* const* values)
{
    // Tries to send a number in the described column's own whole-number type and scale; it refuses
    // other column types, numbers scaledUnits cannot convert exactly and units outside the column
    // type's range, and the caller then falls back to a generic type.
    auto takeDescribedWhole = [](Wire& w, const ColumnInfo& d, const QVariant& v, int typeId) {
        if (d.type != SQL_SHORT && d.type != SQL_LONG && d.type != SQL_INT64)
            return false;
        const std::optional<int64_t> units = scaledUnits(v, typeId, d.scale);
        if (!units || !fitsWholeColumn(d.type, *units))
            return false;
        w.type = d.type;
        w.length = d.length;
        w.scale = d.scale;
        w.whole = *units;
        return true;
    };
    // Values come from the caller's array of pointers when given, otherwise from m_values; either
    // must hold one entry per named parameter.
    auto valueOf = [&](size_t i) -> const QVariant& { return values ? *values[i] : m_values[i]; };
    const size_t n = m_values.size();
    m_wire.resize(n);
    // Five numbers per parameter: type, length, character set, subtype and scale; equal signatures
    // from call to call let the input metadata and message be reused.
    m_signature.resize(n * 5);
    for (size_t i = 0; i < n; ++i) {
        const ColumnInfo& d = m_described_columns[i];
        const QVariant& v = valueOf(i);
        Wire& w = m_wire[i];
        // Every field is reset from the description so nothing from the previous call leaks into
        // this call's wire or signature.
        w.type = d.type;
        w.length = d.length;
        w.charSet = d.charSet;
        w.subType = static_cast<unsigned>(d.subType);
        w.scale = d.scale;
        w.null = false;
        w.bytes.clear();
        w.newBlob = false;
        w.direct = false;
        w.whole = 0;
        w.real = 0;
        const int typeId = v.typeId();
        // An invalid or null variant sends a null in the described type.
        if (typeId == QMetaType::UnknownType || v.isNull()) {
            w.null = true;
        } else if (typeId == qMetaTypeId<BlobId>()) {
            w.type = SQL_BLOB;
            w.length = 8;
            w.bytes = v.value<BlobId>().quad;
        } else if (d.type == SQL_BLOB) {
            w.type = SQL_BLOB;
            w.length = 8;
            w.newBlob = true;
            w.bytes = typeId == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        } else {
            // Generic types carry no scale or subtype; takeDescribedWhole may put the described
            // scale back.
            w.scale = 0;
            w.subType = 0;
            switch (typeId) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                // For example 5 for a column of scale -2 goes as 500 in the column's own type;
                // when that is refused it goes as a plain int64 for the engine to convert.
                if (takeDescribedWhole(w, d, v, typeId))
                    break;
                w.type = SQL_INT64;
                w.length = 8;
                w.whole = wholeOf(v, typeId);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // A double only takes the described whole type at a scale below zero, since
                // scaledUnits refuses doubles at scale 0.
                if (takeDescribedWhole(w, d, v, typeId))
                    break;
                w.type = SQL_DOUBLE;
                w.length = 8;
                w.real = realOf(v, typeId);
                break;
            // Dates and times keep nothing in the wire; the write pass converts them from the
            // variant.
            case QMetaType::QDate:
                w.type = SQL_TYPE_DATE;
                w.length = 4;
                break;
            case QMetaType::QTime:
                w.type = SQL_TYPE_TIME;
                w.length = 4;
                break;
            case QMetaType::QDateTime:
                w.type = SQL_TIMESTAMP;
                w.length = 8;
                break;
            case QMetaType::QByteArray:
                w.type = SQL_VARYING;
                w.charSet = charsetOctets;
                w.bytes = v.toByteArray();
                // The length is at least 1, also for an empty array.
                w.length = std::max<unsigned>(1, static_cast<unsigned>(w.bytes.size()));
                break;
            default: {
                w.type = SQL_VARYING;
                w.charSet = charsetUtf8;
                // The described width counts only for UTF-8 text or varying columns; for others it
                // stays 0 and the text gets its own length.
                const unsigned described =
                    (d.type == SQL_VARYING || d.type == SQL_TEXT) && d.charSet == charsetUtf8 ? d.length : 0u;
                // Each UTF-16 unit of a QString becomes at most 3 UTF-8 bytes, so size times 3
                // within the width proves a fit: a width of 40 takes 13 units directly (39 bytes)
                // but not 14 (42).
                if (typeId == QMetaType::QString &&
                    static_cast<const QString*>(v.constData())->size() * 3 <= qsizetype(described)) {
                    // surely fits the described width: written as UTF-8 straight into the message
                    w.direct = true;
                    w.length = std::max(1u, described);
                    break;
                }
                w.bytes = v.toString().toUtf8();
                // keep the described width while the text fits, so the message layout stays put
                w.length = std::max<unsigned>({1u, static_cast<unsigned>(w.bytes.size()), described});
                break;
            }
            }
        }
        unsigned* signature = m_signature.data() + i * 5;
        signature[0] = w.type;
        signature[1] = w.length;
        signature[2] = w.charSet;
        signature[3] = w.subType;
        signature[4] = static_cast<unsigned>(w.scale);
    }

    if (!m_writeStatus)
        m_writeStatus = std::make_unique<engine::Status>();
    engine::Status& status = *m_writeStatus;
    // Metadata is rebuilt only when none exists yet or some parameter's type, length, character
    // set, subtype or scale changed.
    if (!m_inMeta || m_signature != m_inSignature) {
        if (m_inMeta)
            m_inMeta->release();
        m_inMeta = nullptr;
        // The builder starts from the described input and each parameter is overridden with its
        // wire form; the Release guard frees the builder on every path, exceptions included.
        IMetadataBuilder* builder = m_described->getBuilder(&status);
        struct Release
        {
            IMetadataBuilder* b;
            ~Release() { b->release(); }
        } releaseBuilder{builder};
        for (unsigned i = 0; i < n; ++i) {
            const Wire& w = m_wire[i];
            // Setting the low bit lets every parameter accept null, so the null indicators work
            // whatever was described.
            builder->setType(&status, i, w.type | 1u);
            builder->setSubType(&status, i, static_cast<int>(w.subType));
            builder->setLength(&status, i, w.length);
            builder->setCharSet(&status, i, w.charSet);
            builder->setScale(&status, i, w.scale);
        }
        m_inMeta = builder->getMetadata(&status);
        m_inSignature = m_signature;
        // A rebuilt message starts zero-filled, and the offsets of each value and null indicator
        // are cached so the write pass makes no metadata calls.
        m_in.assign(m_inMeta->getMessageLength(&status), 0);
        m_inOffsets.resize(n);
        for (unsigned i = 0; i < n; ++i)
            m_inOffsets[i] = {m_inMeta->getOffset(&status, i), m_inMeta->getNullOffset(&status, i)};
    }

    for (unsigned i = 0; i < n; ++i) {
        Wire& w = m_wire[i];
        unsigned char* field = m_in.data() + m_inOffsets[i].first;
        // The null indicator is -1 for null and 0 otherwise; a null leaves its value bytes as they
        // were.
        store<int16_t>(m_in.data() + m_inOffsets[i].second, w.null ? -1 : 0);
        if (w.null)
            continue;
        const QVariant& v = valueOf(i);
        switch (w.type) {
        case SQL_SHORT:
            store<int16_t>(field, static_cast<int16_t>(w.whole));
            break;
        case SQL_LONG:
            store<int32_t>(field, static_cast<int32_t>(w.whole));
            break;
        case SQL_INT64:
            store<int64_t>(field, w.whole);
            break;
        case SQL_DOUBLE:
            store<double>(field, w.real);
            break;
        case SQL_TYPE_DATE:
            store<int32_t>(field, dateToEngine(v.toDate()));
            break;
        case SQL_TYPE_TIME:
            store<uint32_t>(field, timeToEngine(v.toTime()));
            break;
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            store(field, EngineTimestamp{dateToEngine(dt.date()), timeToEngine(dt.time())});
            break;
        }
        case SQL_VARYING:
            // Direct text is encoded by m_encoder straight after the 2-byte length prefix, which
            // is then set to the number of bytes written; the width check made earlier keeps it
            // inside the field.
            if (w.direct) {
                char* start = reinterpret_cast<char*>(field + 2);
                const char* end =
                    m_encoder.appendToBuffer(start, *static_cast<const QString*>(v.constData()));
                store<uint16_t>(field, static_cast<uint16_t>(end - start));
                break;
            }
            // Other text and byte arrays get a 2-byte length prefix followed by their bytes;
            // w.length was made at least their size.
            store<uint16_t>(field, static_cast<uint16_t>(w.bytes.size()));
            std::memcpy(field + 2, w.bytes.constData(), w.bytes.size());
            break;
        case SQL_BLOB:
            // The new blob is created in the connection's transaction and filled in chunks of at
            // most 32768 bytes, so 70000 bytes go as 32768, 32768 and 4464; on failure the blob
            // object is released and the error passed on, on success its new id is stored in the
            // field.
            if (w.newBlob) {
                ISC_QUAD id{};
                IBlob* blob = m_connection->attachment()->createBlob(&status, m_connection->transaction(),
                                                                     &id, 0, nullptr);
                try {
                    const char* p = w.bytes.constData();
                    qsizetype left = w.bytes.size();
                    while (left > 0) {
                        const unsigned chunk = static_cast<unsigned>(std::min<qsizetype>(left, 32768));
                        blob->putSegment(&status, chunk, p);
                        p += chunk;
                        left -= chunk;
                    }
                    blob->close(&status);
                } catch (...) {
                    blob->release();
                    throw;
                }
                store(field, id);
            } else {
                // An existing blob id is copied, at most 8 bytes of it.
                std::memcpy(field, w.bytes.constData(), std::min<qsizetype>(8, w.bytes.size()));
            }
            break;
        default:
            break;
        }
    }
}

void Statement::execute(const QVariant* const* values)
{
    engine::guarded([&] {
        // A select runs by storing the values in m_values and opening then closing a cursor, so no
        // rows are kept; other statements build their input and execute once, writing any output
        // into m_out.
        if (m_isSelect) {
            if (values)
                for (size_t i = 0; i < m_values.size(); ++i)
                    m_values[i] = *values[i];
            open();
            close();
            return;
        }
        buildInput(values);
        engine::Status& status = *m_writeStatus;
        m_statement->execute(&status, m_connection->transaction(), m_inMeta, m_in.data(),
                             m_columns.empty() ? nullptr : m_outMeta,
                             m_columns.empty() ? nullptr : m_out.data());
        m_affected = 0;
        m_affectedKnown = false; // most writes never ask
    });
}

unsigned long long Statement::affected()
{
    // The engine is asked once per execution and the count cached; with no statement handle the
    // cached value is returned.
    if (!m_affectedKnown && m_statement) {
        m_affected = engine::guarded([&] {
            engine::Status status;
            return m_statement->getAffectedRecords(&status);
        });
        m_affectedKnown = true;
    }
    return m_affected;
}

bool Statement::fetchSingleton()
{
    // Runs the statement with the values in m_values and writes its output into m_out, where value
    // and textBytes read it; any open cursor is closed first.
    return engine::guarded([&] {
        close();
        buildInput();
        engine::Status status;
        m_statement->execute(&status, m_connection->transaction(), m_inMeta, m_in.data(), m_outMeta,
                             m_out.data());
        return true;
    });
}

void Statement::open()
{
    // Closes any previous cursor, then opens a new one on the values in m_values; rows are then
    // taken with fetchInto.
    engine::guarded([&] {
        close();
        buildInput();
        engine::Status status;
        m_cursor = m_statement->openCursor(&status, m_connection->transaction(), m_inMeta, m_in.data(),
                                           m_outMeta, 0);
    });
}

bool Statement::fetchInto(unsigned char* message)
{
    // message must have the layout and size of the output message; the result is true only when
    // the engine returns a row, and the fetch status is kept so a loop of fetches does not
    // recreate it.
    if (!m_cursor)
        return false; // closed, or gone with the connection
    if (!m_fetchStatus)
        m_fetchStatus = std::make_unique<engine::Status>();
    return engine::guarded(
        [&] { return m_cursor->fetchNext(&*m_fetchStatus, message) == IStatus::RESULT_OK; });
}

RowReader& Statement::readAhead()
{
    // The previous reader is destroyed before the new one is built on this statement, so two never
    // exist at once.
    m_reader.reset();
    m_reader = std::make_unique<RowReader>(*this);
    return *m_reader;
}

void Statement::close()
{
    m_reader.reset();
    if (!m_cursor)
        return;
    // The member is cleared before closing, so a failing close never leaves a handle behind to be
    // closed again; on failure the cursor is released and the error rethrown.
    IResultSet* cursor = std::exchange(m_cursor, nullptr);
    engine::guarded([&] {
        engine::Status status;
        try {
            cursor->close(&status);
        } catch (...) {
            cursor->release();
            throw;
        }
    });
}

PackedRow Statement::packMessage(RowBuilder& builder, const unsigned char* buf) const
{
    // One packed column per output column, in order; whole numbers keep their raw units without
    // the scale, so 12.34 at scale -2 packs as 1234, which addInt64 stores in 2 bytes.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnInfo& c = m_columns[i];
        if (load<int16_t>(buf + c.nullOffset)) {
            builder.addNull();
            continue;
        }
        const unsigned char* p = buf + c.offset;
        switch (c.type) {
        case SQL_VARYING:
            builder.addRaw(p + 2, load<uint16_t>(p));
            break;
        case SQL_TEXT: {
            // CHAR values come padded with spaces to the column length; the padding is trimmed so
            // only the text is packed.
            unsigned len = c.length;
            while (len > 0 && p[len - 1] == ' ')
                --len;
            builder.addRaw(p, len);
            break;
        }
        case SQL_SHORT:
            builder.addInt64(load<int16_t>(p));
            break;
        case SQL_LONG:
            builder.addInt64(load<int32_t>(p));
            break;
        case SQL_INT64:
            builder.addInt64(load<int64_t>(p));
            break;
        case SQL_BOOLEAN:
            builder.addInt64(*p ? 1 : 0);
            break;
        case SQL_FLOAT:
            builder.addDouble(load<float>(p));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            builder.addDouble(load<double>(p));
            break;
        // Dates, times, timestamps and blob ids keep the engine's own bytes.
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            builder.addRaw(p, 4);
            break;
        case SQL_TIMESTAMP:
        case SQL_BLOB:
        case SQL_QUAD:
            builder.addRaw(p, 8);
            break;
        default:
            // Types not handled here pack as null.
            builder.addNull();
            break;
        }
    }
    return builder.finish();
}

PackedRow Statement::packRow(const RowLayout& layout, const std::vector<int>& columns,
                             const std::vector<QVariant>& values)
{
    // Reads m_wire and m_in, so buildInput must have run for these values; columns[p] names the
    // layout column of parameter p, and values is indexed by layout column.
    const int count = layout.columns();
    m_paramOf.assign(static_cast<size_t>(count), -1);
    // Indices outside the layout are skipped, and when two parameters name one column the later
    // wins.
    for (size_t p = 0; p < columns.size() && p < m_wire.size(); ++p)
        if (columns[p] >= 0 && columns[p] < count)
            m_paramOf[static_cast<size_t>(columns[p])] = static_cast<int>(p);
    if (!m_writtenRow || m_writtenRow->columns() != count)
        m_writtenRow = std::make_unique<RowBuilder>(count);
    RowBuilder& builder = *m_writtenRow;
    try {
        for (int c = 0; c < count; ++c) {
            const ColumnKind kind = layout.kinds[c];
            const int p = m_paramOf[static_cast<size_t>(c)];
            const Wire* w = p >= 0 ? &m_wire[static_cast<size_t>(p)] : nullptr;
            if (w && !w->null) {
                const unsigned char* field = m_in.data() + m_inOffsets[static_cast<size_t>(p)].first;
                const bool whole = w->type == SQL_SHORT || w->type == SQL_LONG || w->type == SQL_INT64;
                // A whole number is reused when the layout scale equals the wire scale negated: a
                // Scaled column of scale 2 fed by a parameter sent as SQL_LONG at scale -2 with
                // whole 1234 packs 1234.
                if ((kind == ColumnKind::Int64 && whole && w->scale == 0) ||
                    (kind == ColumnKind::Scaled && whole && -w->scale == layout.scales[c])) {
                    builder.addInt64(w->whole);
                    continue;
                }
                if (kind == ColumnKind::Double && w->type == SQL_DOUBLE) {
                    builder.addDouble(w->real);
                    continue;
                }
                if ((kind == ColumnKind::Date && w->type == SQL_TYPE_DATE) ||
                    (kind == ColumnKind::Time && w->type == SQL_TYPE_TIME)) {
                    builder.addRaw(field, 4);
                    continue;
                }
                if (kind == ColumnKind::Timestamp && w->type == SQL_TIMESTAMP) {
                    builder.addRaw(field, 8);
                    continue;
                }
                // Text is reused only as UTF-8 varying, which direct and encoded text both are;
                // the bytes after the length prefix go as they are.
                if (kind == ColumnKind::Text && w->type == SQL_VARYING && w->charSet == charsetUtf8) {
                    builder.addRaw(field + 2, load<uint16_t>(field));
                    continue;
                }
            }
            // Columns with no parameter, a null one or a different form are packed from the value
            // itself.
            builder.addValue(kind, layout.scales[c], values[static_cast<size_t>(c)]);
        }
    } catch (...) {
        builder.discard(); // a value that fails to pack leaves no half row behind
        throw;
    }
    return builder.finish();
}

QVariant Statement::value(int column) const
{
    // Decodes from m_out, filled by execute or fetchSingleton; at() throws for a column out of
    // range, and a null gives an invalid QVariant.
    const ColumnInfo& c = m_columns.at(column);
    const unsigned char* buf = m_out.data();
    if (load<int16_t>(buf + c.nullOffset))
        return QVariant();
    const unsigned char* p = buf + c.offset;
    // Scale 0 gives a qlonglong; otherwise a double divided by 10 once per place, so 1234 at scale
    // -2 gives 12.34.
    auto scaled = [&](qint64 v) -> QVariant {
        if (c.scale == 0)
            return QVariant(static_cast<qlonglong>(v));
        double d = static_cast<double>(v);
        for (int s = c.scale; s < 0; ++s)
            d /= 10;
        return QVariant(d);
    };
    switch (c.type) {
    case SQL_VARYING:
        return QString::fromUtf8(reinterpret_cast<const char*>(p + 2), load<uint16_t>(p));
    case SQL_TEXT:
        // trimmed removes whitespace at both ends, not only the padding.
        return QString::fromUtf8(reinterpret_cast<const char*>(p), c.length).trimmed();
    case SQL_SHORT:
        return scaled(load<int16_t>(p));
    case SQL_LONG:
        return scaled(load<int32_t>(p));
    case SQL_INT64:
        return scaled(load<int64_t>(p));
    case SQL_BOOLEAN:
        return QVariant(*p != 0);
    case SQL_FLOAT:
        return QVariant(static_cast<double>(load<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QVariant(load<double>(p));
    case SQL_TYPE_DATE:
        return QVariant(dateFromEngine(load<int32_t>(p)));
    case SQL_TYPE_TIME:
        return QVariant(timeFromEngine(load<uint32_t>(p)));
    case SQL_TIMESTAMP: {
        const auto ts = load<EngineTimestamp>(p);
        return QVariant(QDateTime(dateFromEngine(ts.date), timeFromEngine(ts.time)));
    }
    case SQL_BLOB:
        // A blob gives its 8-byte id, not its contents.
        return QVariant::fromValue(BlobId{QByteArray(reinterpret_cast<const char*>(p), 8)});
    default:
        return QVariant();
    }
}

QByteArrayView Statement::textBytes(int column) const
{
    // Views a text column's UTF-8 bytes inside m_out without decoding, valid until m_out is
    // written again; null and non-text columns give an empty view, and CHAR values keep their
    // padding, unlike in value.
    const ColumnInfo& c = m_columns.at(column);
    const unsigned char* buf = m_out.data();
    if (load<int16_t>(buf + c.nullOffset))
        return {};
    const unsigned char* p = buf + c.offset;
    switch (c.type) {
    case SQL_VARYING:
        return QByteArrayView(p + 2, load<uint16_t>(p));
    case SQL_TEXT:
        return QByteArrayView(p, c.length);
    default:
        return {};
    }
}

} // namespace db
