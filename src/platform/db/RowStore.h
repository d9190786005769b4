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
    void addNull();
    void addInt64(int64_t v); // in the fewest bytes that hold it
    void addDouble(double v) { addRaw(&v, sizeof v); }
    void addRaw(const void* p, size_t n);
    void addText(QStringView text); // as UTF-8
    PackedRow finish();             // the row so far; the builder starts a new row
    void addValue(ColumnKind kind, int scale, const QVariant& value);
    PackedRow pack(const RowLayout& layout, const std::vector<QVariant>& values); // a whole row
    int columns() const { return m_columns; }

private:
    int m_columns;
    int m_column = 0;
    std::vector<uint32_t> m_offsets;
    std::vector<uint8_t> m_nulls;
    std::string m_data;
    QStringEncoder m_encoder;
};

} // namespace db
