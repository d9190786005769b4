#pragma once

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

// One row in as few bytes as it takes: a header of column offsets and a null bitmap, followed by
// the values back to back. Rows of 100,000 orders cost about what their text does.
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
    int columns() const { return empty() ? 0 : static_cast<int>(header()[0]); }
    bool isNull(int column) const;
    const char* data(int column) const;
    uint32_t size(int column) const;

    int64_t int64(int column) const { return read<int64_t>(column); }
    double dbl(int column) const { return read<double>(column); }
    std::string_view bytes(int column) const { return {data(column), size(column)}; }

    // Decodes a value by the layout; BlobRef columns give the raw 8 bytes as a QByteArray.
    QVariant value(const RowLayout& layout, int column) const;
    static PackedRow pack(const RowLayout& layout, const std::vector<QVariant>& values);
    PackedRow clone() const;
    size_t byteSize() const { return empty() ? 0 : header()[1]; }

private:
    friend class RowBuilder;
    template <typename T>
    T read(int column) const
    {
        T v{};
        std::memcpy(&v, data(column), sizeof v);
        return v;
    }
    // header: [0] columns, [1] total bytes, [2 .. 2+columns] offsets of each value and the end
    const uint32_t* header() const { return reinterpret_cast<const uint32_t*>(m_data.get()); }
    std::unique_ptr<char[]> m_data;
};

// Builds packed rows column by column; reusable from row to row without allocating.
class RowBuilder
{
public:
    explicit RowBuilder(int columns);
    void addNull();
    void addInt64(int64_t v) { addRaw(&v, sizeof v); }
    void addDouble(double v) { addRaw(&v, sizeof v); }
    void addRaw(const void* p, size_t n);
    PackedRow finish(); // the row so far; the builder starts a new row
    void addValue(ColumnKind kind, int scale, const QVariant& value);

private:
    int m_columns;
    int m_column = 0;
    std::vector<uint32_t> m_offsets;
    std::vector<uint8_t> m_nulls;
    std::string m_data;
};

} // namespace db
