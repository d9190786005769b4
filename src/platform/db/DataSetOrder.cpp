// The order of a dataset's rows by one column: sorting them, and checking an order they already have.

#include "Collation.h"
#include "DataSet.h"

#include <QCollator>
#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

namespace db {

// The record being edited or inserted sorts by the value in its edit buffer.
PackedRow DataSet::editedKeyRow(int column) const
{
    // Only a record being edited has a buffer. An empty row tells numericKey to read the stored
    // row instead.
    if (!editing() || m_current < 0)
        return {};
    RowBuilder one(1);
    try {
        // Packing the buffered value into a one-column row lets numericKey read it with the same
        // code as a stored row, at column 0.
        one.addValue(m_layout.kinds[column], m_layout.scales[column], bufferValue(column));
        return one.finish();
    } catch (const std::exception&) {
        return {}; // a value the column cannot hold, which posting refuses: the row sorts as stored
    }
}

// A null value gives a key with present false. A timestamp puts its day count above its time part,
// so day 2 at time 5 gives 2000000005, after any time of day 1 below 1e9.
DataSet::SortKey DataSet::numericKey(int r, int column, const PackedRow* edited) const
{
    // An empty edited row falls back to the stored row, whether the record is not being edited or
    // its buffer value could not be packed.
    const bool buffered = r == m_current && edited && !edited->empty();
    const PackedRow& row = buffered ? *edited : m_rows[r];
    // The buffered row has one column, but the kind is still looked up by the real column.
    const int c = buffered ? 0 : column;
    SortKey key;
    if (row.isNull(c))
        return key;
    key.present = true;
    switch (m_layout.kinds[column]) {
    case ColumnKind::Date: {
        int32_t d;
        std::memcpy(&d, row.data(c), sizeof d);
        key.whole = d;
        break;
    }
    case ColumnKind::Time: {
        uint32_t t;
        std::memcpy(&t, row.data(c), sizeof t);
        key.whole = t;
        break;
    }
    case ColumnKind::Timestamp: {
        int32_t d;
        uint32_t t;
        std::memcpy(&d, row.data(c), sizeof d);
        std::memcpy(&t, row.data(c) + 4, sizeof t);
        key.whole = static_cast<int64_t>(d) * 1000000000LL + t;
        break;
    }
    case ColumnKind::Double:
        key.real = row.dbl(c);
        break;
    default:
        key.whole = row.int64(c);
    }
    return key;
}

// Compares each adjacent pair between first and last, after clamping both to the dataset. A bad
// column or fewer than two rows counts as in order.
bool DataSet::inOrder(int column, Qt::SortOrder order, int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, recordCount() - 1);
    if (column < 0 || column >= fieldCount() || first >= last)
        return true;
    if (m_rowsAsRead && readsInOrderOf(column, order))
        return true;
    const bool descending = order == Qt::DescendingOrder;
    const ColumnKind kind = m_layout.kinds[column];
    // -1, 0 or 1 as row a sorts before, with or after row b ascending, nulls first
    std::function<int(int, int)> compare;
    // Declared outside the lambda because compare captures it by reference and must not outlive
    // it.
    PackedRow edited;
    if (kind == ColumnKind::Text || kind == ColumnKind::Bytes || kind == ColumnKind::BlobRef) {
        const QCollator& collator = textCollator();
        compare = [&](int a, int b) {
            const QVariant va = valueAt(a, column);
            const QVariant vb = valueAt(b, column);
            if (va.isNull() || vb.isNull())
                return va.isNull() == vb.isNull() ? 0 : (va.isNull() ? -1 : 1);
            const int c = collator.compare(va.toString(), vb.toString());
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        };
    } else {
        edited = editedKeyRow(column);
        const bool isDouble = kind == ColumnKind::Double;
        compare = [&, isDouble](int a, int b) {
            const SortKey ka = numericKey(a, column, &edited);
            const SortKey kb = numericKey(b, column, &edited);
            // A row without a value sorts before one with a value, so nulls come first ascending.
            if (ka.present != kb.present)
                return ka.present ? 1 : -1;
            if (isDouble)
                return ka.real < kb.real ? -1 : (kb.real < ka.real ? 1 : 0);
            return ka.whole < kb.whole ? -1 : (kb.whole < ka.whole ? 1 : 0);
        };
    }
    for (int r = first; r < last; ++r) {
        const int c = compare(r, r + 1);
        // Equal neighbours pass in both directions: ascending keys 1, 1, 2 are in order, and so
        // are descending 2, 1, 1.
        if (descending ? c < 0 : c > 0)
            return false;
    }
    return true;
}

// Returns the record numbers in sorted order. A column that does not exist leaves them as 0..n-1.
std::vector<int> DataSet::sortedOrder(int column, Qt::SortOrder order) const
{
    const int n = recordCount();
    std::vector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    if (column < 0 || column >= fieldCount())
        return rows;
    const bool descending = order == Qt::DescendingOrder;
    const ColumnKind kind = m_layout.kinds[column];
    const bool textual = kind == ColumnKind::Text || kind == ColumnKind::Bytes || kind == ColumnKind::BlobRef;

    // nulls first, then by key; a descending order reverses both
    auto finish = [&](auto less) {
        // A stable sort keeps equal keys in dataset order. Descending swaps the arguments rather
        // than reversing the result, so ties still keep that order while nulls move to the end.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return descending ? less(b, a) : less(a, b); });
        return rows;
    };
    if (!textual) {
        const PackedRow edited = editedKeyRow(column);
        // Keys are made once per row, so the comparator never unpacks a row.
        std::vector<SortKey> keys(n);
        for (int r = 0; r < n; ++r)
            keys[r] = numericKey(r, column, &edited);
        const bool isDouble = kind == ColumnKind::Double;
        return finish([&](int a, int b) {
            if (keys[a].present != keys[b].present)
                return !keys[a].present;
            return isDouble ? keys[a].real < keys[b].real : keys[a].whole < keys[b].whole;
        });
    }
    // Texts in the program's alphabetical order, by a sort key made once per row: the sort then
    // compares bytes. Null rows come first (last when descending), in the dataset's order.
    const QCollator& collator = textCollator();
    std::vector<int> nulls;
    std::vector<int> present;
    std::vector<QCollatorSortKey> keys;
    present.reserve(n);
    keys.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QVariant v = valueAt(r, column);
        if (v.isNull()) {
            nulls.push_back(r);
            continue;
        }
        present.push_back(r);
        keys.push_back(collator.sortKey(v.toString()));
    }
    // Sorts positions into present and keys rather than the collator keys themselves.
    std::vector<int> byKey(present.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    // Descending compares b with a, so rows with equal text keep their dataset order instead of
    // being reversed.
    if (descending)
        std::stable_sort(byKey.begin(), byKey.end(),
                         [&](int a, int b) { return keys[b].compare(keys[a]) < 0; });
    else
        std::stable_sort(byKey.begin(), byKey.end(),
                         [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    // The rows vector is reused as the output; its size n is exactly the nulls plus the present
    // rows.
    auto out = rows.begin();
    if (!descending)
        out = std::copy(nulls.begin(), nulls.end(), out);
    for (int k : byKey)
        *out++ = present[k];
    if (descending)
        std::copy(nulls.begin(), nulls.end(), out);
    return rows;
}

} // namespace db
