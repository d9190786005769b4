/*
 * Encodes rows of QVariant values into PackedRow blocks, one heap block per row, and reads single
 * columns back. A block starts with an 8-byte header: total size as uint32, column count as
 * uint16, offset width 2 or 4, and a zero byte. Then come columns+1 offsets measured from the
 * block's start, a null bitmap and the column bytes; a column's size is its offset subtracted from
 * the next one. RowBuilder gathers one row's data column by column in a growing buffer. finish()
 * lays out the block and resets the builder, so one builder can pack many rows.
 */
#include "RowStore.h"

#include "BlobId.h"
#include "DatabaseError.h"
#include "Decimal.h"
#include "Timestamps.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace db {

namespace {
constexpr size_t fixedHeader = 8;
size_t nullBytes(int columns)
{
    // One bit per column, rounded up: 9 columns take 2 bytes.
    return (static_cast<size_t>(columns) + 7) / 8;
}
} // namespace

uint32_t PackedRow::offset(int index) const
{
    const char* p = m_data.get() + fixedHeader;
    // Byte 6 holds the width of each offset entry, as chosen by finish().
    if (m_data[6] == 2)
        return read16(fixedHeader + static_cast<size_t>(index) * 2);
    uint32_t v;
    // Copied with memcpy because the entry need not be aligned.
    std::memcpy(&v, p + static_cast<size_t>(index) * 4, sizeof v);
    return v;
}

bool PackedRow::isNull(int column) const
{
    const int n = columns();
    // The bitmap follows the columns+1 offset entries. Column 10's bit is bit 2 of the bitmap's
    // byte 1.
    const auto* nulls = reinterpret_cast<const uint8_t*>(m_data.get()) + fixedHeader +
                        static_cast<size_t>(n + 1) * static_cast<uint8_t>(m_data[6]);
    return (nulls[column / 8] >> (column % 8)) & 1;
}

const char* PackedRow::data(int column) const
{
    return m_data.get() + offset(column);
}

uint32_t PackedRow::size(int column) const
{
    return offset(column + 1) - offset(column);
}

int64_t PackedRow::int64(int column) const
{
    const char* p = data(column);
    // The stored size decides the width: 1-, 2- and 4-byte values are sign-extended, and any other
    // size is read as 8 bytes.
    switch (size(column)) {
    case 1:
        return static_cast<int8_t>(*p);
    case 2: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case 4: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default: {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

PackedRow PackedRow::clone() const
{
    PackedRow copy;
    // An empty row clones to an empty row; otherwise the whole block is copied, so the copy owns
    // its own bytes.
    if (m_data) {
        const size_t n = byteSize();
        copy.m_data = std::make_unique_for_overwrite<char[]>(n);
        std::memcpy(copy.m_data.get(), m_data.get(), n);
    }
    return copy;
}

QVariant PackedRow::value(const RowLayout& layout, int column) const
{
    // A null column and an empty row both read as an invalid QVariant.
    if (empty() || isNull(column))
        return QVariant();
    switch (layout.kinds[column]) {
    case ColumnKind::Int64: {
        const auto v = int64(column);
        switch (layout.types[column]) {
        case QMetaType::Bool:
            return QVariant(v != 0);
        case QMetaType::Int:
            return QVariant(static_cast<int>(v));
        default:
            return QVariant(static_cast<qlonglong>(v));
        }
    }
    case ColumnKind::Scaled:
        // A scaled column holds the value times 10^scale: 12345 with scale 2 reads as 123.45.
        return QVariant(static_cast<double>(int64(column)) / powerOf10(layout.scales[column]));
    case ColumnKind::Double:
        return QVariant(dbl(column));
    case ColumnKind::Date:
        return QVariant(dateFromEngine(read<int32_t>(column)));
    case ColumnKind::Time:
        return QVariant(timeFromEngine(read<uint32_t>(column)));
    case ColumnKind::Timestamp: {
        const auto v = read<EngineTimestamp>(column);
        return QVariant(QDateTime(dateFromEngine(v.date), timeFromEngine(v.time)));
    }
    case ColumnKind::Text:
        return QVariant(QString::fromUtf8(data(column), size(column)));
    case ColumnKind::Bytes:
        return QVariant(QByteArray(data(column), size(column)));
    case ColumnKind::BlobRef:
        return QVariant::fromValue(BlobId{QByteArray(data(column), size(column))});
    }
    return QVariant();
}

PackedRow PackedRow::pack(const RowLayout& layout, const std::vector<QVariant>& values)
{
    RowBuilder builder(layout.columns());
    return builder.pack(layout, values);
}

PackedRow RowBuilder::pack(const RowLayout& layout, const std::vector<QVariant>& values)
{
    try {
        // values needs an entry for every column of the layout.
        for (int i = 0; i < layout.columns(); ++i)
            addValue(layout.kinds[i], layout.scales[i], values[i]);
    } catch (...) {
        // Leaves the builder empty after a bad value so it can pack the next row; the error goes
        // on to the caller.
        discard();
        throw;
    }
    return finish();
}

void RowBuilder::discard()
{
    // The buffer and its capacity are kept; only the fill is reset.
    m_column = 0;
    std::fill(m_nulls.begin(), m_nulls.end(), 0);
    m_size = 0;
}

// The encoder is stateless, so each text is encoded on its own and nothing carries over from one
// column to the next.
RowBuilder::RowBuilder(int columns)
    : m_columns(columns), m_offsets(columns + 1), m_nulls(nullBytes(columns)),
      m_encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless)
{
    grow(256);
}

void RowBuilder::grow(size_t n)
{
    // Grows to at least the room asked for and at least double the capacity: capacity 256, size
    // 200 and n 100 give 512. The earlier bytes are copied over.
    const size_t capacity = std::max(m_size + n, m_capacity * 2);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

void RowBuilder::addValue(ColumnKind kind, int scale, const QVariant& value)
{
    // Null and invalid values are stored as null, whatever the column's kind.
    if (value.isNull() || !value.isValid()) {
        addNull();
        return;
    }
    switch (kind) {
    case ColumnKind::Int64:
        addInt64(value.toLongLong());
        break;
    case ColumnKind::Scaled: {
        // rounded on the decimal form of the number, as it was typed or read
        const std::optional<int64_t> units = roundDecimal(value.toDouble(), scale);
        // When roundDecimal gives no result, the value is refused with a DatabaseError that quotes
        // it, and pack() then resets the builder.
        if (!units)
            throw DatabaseError("Število " + value.toString().toStdString() + " je preveliko za stolpec.");
        addInt64(*units);
        break;
    }
    case ColumnKind::Double:
        addDouble(value.toDouble());
        break;
    case ColumnKind::Date: {
        const int32_t d = dateToEngine(value.toDate());
        addRaw(&d, sizeof d);
        break;
    }
    case ColumnKind::Time: {
        const uint32_t t = timeToEngine(value.toTime());
        addRaw(&t, sizeof t);
        break;
    }
    case ColumnKind::Timestamp: {
        const QDateTime dt = value.toDateTime();
        const EngineTimestamp ts{dateToEngine(dt.date()), timeToEngine(dt.time())};
        addRaw(&ts, sizeof ts);
        break;
    }
    case ColumnKind::Text:
        // A QString is encoded in place instead of going through toString().
        if (value.typeId() == QMetaType::QString)
            addText(*static_cast<const QString*>(value.constData()));
        else
            addText(value.toString());
        break;
    // Text given to a bytes column is stored as its UTF-8.
    case ColumnKind::Bytes: {
        const QByteArray bytes =
            value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
        addRaw(bytes.constData(), bytes.size());
        break;
    }
    case ColumnKind::BlobRef:
        // Anything that cannot become a BlobId is refused.
        if (!value.canConvert<BlobId>())
            throw DatabaseError("A blob column can only hold a blob reference here");
        addRaw(value.value<BlobId>().quad.constData(), value.value<BlobId>().quad.size());
        break;
    }
}

// UTF-8 straight into the row, with no text in between.
void RowBuilder::addText(QStringView text)
{
    m_offsets[m_column] = static_cast<uint32_t>(m_size);
    // Reserves three bytes per UTF-16 unit, the most UTF-8 needs for one; the size then advances
    // only by the bytes actually written.
    char* at = room(static_cast<size_t>(text.size()) * 3);
    char* end = m_encoder.appendToBuffer(at, text);
    m_size += static_cast<size_t>(end - at);
    ++m_column;
}

PackedRow RowBuilder::finish()
{
    // Columns that were not given are stored as null.
    while (m_column < m_columns)
        addNull();
    m_offsets[m_columns] = static_cast<uint32_t>(m_size);
    const size_t offsets = static_cast<size_t>(m_columns) + 1;
    size_t width = 2;
    size_t headerSize = fixedHeader + offsets * width + m_nulls.size();
    // Two-byte offsets must reach the end of the block, so they serve only up to 65535 bytes.
    // Example: 3 columns give a header of 8 + 4×2 + 1 = 17 bytes; with 65519 data bytes the total
    // of 65536 is too big, so 4-byte offsets and a 25-byte header are used.
    if (headerSize + m_size > UINT16_MAX) {
        width = 4;
        headerSize = fixedHeader + offsets * width + m_nulls.size();
    }
    const size_t total = headerSize + m_size;

    PackedRow row;
    row.m_data = std::make_unique_for_overwrite<char[]>(total);
    char* p = row.m_data.get();
    const auto total32 = static_cast<uint32_t>(total);
    const auto columns16 = static_cast<uint16_t>(m_columns);
    std::memcpy(p, &total32, 4);
    std::memcpy(p + 4, &columns16, 2);
    p[6] = static_cast<char>(width);
    p[7] = 0;
    for (size_t i = 0; i < offsets; ++i) {
        // Offsets were kept relative to the data; the stored ones count from the block's start, so
        // data(c) is a single addition.
        const uint32_t at = m_offsets[i] + static_cast<uint32_t>(headerSize);
        if (width == 2) {
            const auto at16 = static_cast<uint16_t>(at);
            std::memcpy(p + fixedHeader + i * 2, &at16, 2);
        } else {
            std::memcpy(p + fixedHeader + i * 4, &at, 4);
        }
    }
    std::memcpy(p + fixedHeader + offsets * width, m_nulls.data(), m_nulls.size());
    std::memcpy(p + headerSize, m_data.get(), m_size);
    // Resets the builder so that the next row starts at column 0.
    discard();
    return row;
}

} // namespace db
