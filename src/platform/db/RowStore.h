#pragma once

#include <QStringEncoder>
#include <QVariant>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace db {

// How a column's value is packed into a row.
enum class ColumnKind : uint8_t
{
    Int64,  // any whole number, and booleans
    Scaled, // a decimal number kept as a whole number of units of 10^-scale
    Double,
    Date,      // Julian day
    Time,      // milliseconds of the day
    Timestamp, // Julian day and milliseconds of the day
    Text,      // UTF-8
    Bytes,     // raw bytes
    BlobRef,   // 8 bytes that identify a database blob, read when the value is asked for
};

struct RowLayout
{
    std::vector<ColumnKind> kinds;
    std::vector<int> scales;
    std::vector<QMetaType::Type> types; // the QVariant type a column decodes to
    int columns() const { return static_cast<int>(kinds.size()); }
};

// One row in as few bytes as it takes: a header of column offsets (two bytes each while the row is
// shorter than 64 KB) and a null bitmap, followed by the values back to back; whole numbers take
// the fewest of 1, 2, 4 or 8 bytes that hold them. Rows of orders cost about what their text does.
class PackedRow
{
public:
    PackedRow() = default;
    PackedRow(PackedRow&&) noexcept = default;
    PackedRow& operator=(PackedRow&&) noexcept = default;
    PackedRow(const PackedRow& other) { *this = other.clone(); }
    PackedRow& operator=(const PackedRow& other)
    {
        if (this != &other)
            *this = other.clone();
        return *this;
    }

    bool empty() const { return !m_data; }
    // Asks for the row's header (its offsets and nulls) to be brought from memory meanwhile.
    void prefetchHeader() const
    {
        if (m_data) {
            __builtin_prefetch(m_data.get());
            __builtin_prefetch(m_data.get() + 64);
        }
    }
    int columns() const { return empty() ? 0 : static_cast<int>(read16(4)); }
    bool isNull(int column) const;
    const char* data(int column) const;
    uint32_t size(int column) const;

    int64_t int64(int column) const;
    double dbl(int column) const { return read<double>(column); }
    std::string_view bytes(int column) const { return {data(column), size(column)}; }

    // Decodes a value by the layout; BlobRef columns give the raw 8 bytes as a QByteArray.
    QVariant value(const RowLayout& layout, int column) const;
    static PackedRow pack(const RowLayout& layout, const std::vector<QVariant>& values);
    PackedRow clone() const;
    size_t byteSize() const
    {
        if (empty())
            return 0;
        uint32_t n;
        std::memcpy(&n, m_data.get(), sizeof n);
        return n;
    }

private:
    friend class RowBuilder;
    template <typename T>
    T read(int column) const
    {
        T v{};
        std::memcpy(&v, data(column), sizeof v);
        return v;
    }
    // header: total bytes (4), columns (2), width of an offset (1), unused (1), then the offset of
    // each value and of the end, then the null bitmap
    uint16_t read16(size_t at) const
    {
        uint16_t v;
        std::memcpy(&v, m_data.get() + at, sizeof v);
        return v;
    }
    uint32_t offset(int index) const;
    std::unique_ptr<char[]> m_data;
};

// Builds packed rows column by column; reusable from row to row without allocating.
class RowBuilder
{
public:
    explicit RowBuilder(int columns);
    void addNull()
    {
        m_offsets[m_column] = static_cast<uint32_t>(m_size);
        m_nulls[m_column / 8] |= static_cast<uint8_t>(1u << (m_column % 8));
        ++m_column;
    }
    void addInt64(int64_t v) // in the fewest bytes that hold it
    {
        if (v == static_cast<int8_t>(v))
            addFixed(static_cast<int8_t>(v));
        else if (v == static_cast<int16_t>(v))
            addFixed(static_cast<int16_t>(v));
        else if (v == static_cast<int32_t>(v))
            addFixed(static_cast<int32_t>(v));
        else
            addFixed(v);
    }
    void addDouble(double v) { addFixed(v); }
    void addRaw(const void* p, size_t n)
    {
        m_offsets[m_column] = static_cast<uint32_t>(m_size);
        std::memcpy(room(n), p, n);
        m_size += n;
        ++m_column;
    }
    void addText(QStringView text); // as UTF-8
    PackedRow finish();             // the row so far; the builder starts a new row
    void discard();                 // drops the row so far (a value that failed to pack)
    void addValue(ColumnKind kind, int scale, const QVariant& value);
    PackedRow pack(const RowLayout& layout, const std::vector<QVariant>& values); // a whole row
    int columns() const { return m_columns; }

private:
    template <typename T>
    void addFixed(T v)
    {
        m_offsets[m_column] = static_cast<uint32_t>(m_size);
        std::memcpy(room(sizeof v), &v, sizeof v);
        m_size += sizeof v;
        ++m_column;
    }
    // Where n more bytes of values go.
    char* room(size_t n)
    {
        if (n > m_capacity - m_size)
            grow(n);
        return m_data.get() + m_size;
    }
    void grow(size_t n);

    int m_columns;
    int m_column = 0;
    std::vector<uint32_t> m_offsets;
    std::vector<uint8_t> m_nulls;
    std::unique_ptr<char[]> m_data; // the values of the row so far
    size_t m_size = 0;
    size_t m_capacity = 0;
    QStringEncoder m_encoder;
};

} // namespace db
