#include "DataSet.h"

#include "BlobId.h"
#include "Collation.h"
#include "DatabaseError.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

namespace db {

namespace {
struct Pending
{
};
} // namespace
} // namespace db

Q_DECLARE_METATYPE(db::Pending)

namespace db {

DataSet::DataSet(QObject* parent) : QObject(parent) {}

QVariant DataSet::pendingValue()
{
    return QVariant::fromValue(Pending{});
}

bool DataSet::isPending(const QVariant& value)
{
    return value.userType() == qMetaTypeId<Pending>();
}

const QVariant& DataSet::bufferValue(int column) const
{
    const QVariant& v = m_buffer[column];
    if (isPending(v))
        const_cast<DataSet*>(this)->m_buffer[column] = const_cast<DataSet*>(this)->doResolvePending(column);
    return m_buffer[column];
}

DataSet::~DataSet() = default;

namespace {
[[noreturn]] void fail(const DataSet* ds, const char* what)
{
    throw DatabaseError(QStringLiteral("%1: %2").arg(ds->objectName(), QLatin1String(what)).toStdString());
}
} // namespace

void DataSet::checkActive() const
{
    if (!active())
        fail(this, "Cannot perform this operation on a closed dataset");
}

void DataSet::checkBrowse(const char* operation) const
{
    (void)operation;
    checkActive();
}

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void DataSet::open()
{
    if (active())
        return;
    m_rows.clear();
    m_current = -1;
    doOpen();
    m_state = State::Browse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit stateChanged(m_state);
    emit dataReset();
    emit currentChanged(m_current);
}

void DataSet::close()
{
    if (!active())
        return;
    m_buffer.clear();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_current = -1;
    m_bof = m_eof = true;
    doClose();
    setState(State::Inactive);
    emit dataReset();
    emit currentChanged(-1);
}

void DataSet::clearFields()
{
    m_fields.clear();
    m_layout = RowLayout();
    m_nullRow = PackedRow();
    m_packer.reset();
}

void DataSet::defineFields(const std::vector<FieldDef>& defs, const std::vector<ColumnKind>& kinds)
{
    bool same = defs.size() == m_fields.size();
    for (size_t i = 0; same && i < defs.size(); ++i) {
        const Field& f = *m_fields[i];
        same = f.fieldName() == defs[i].name && f.dataType() == defs[i].type && f.size() == defs[i].size &&
               f.scale() == defs[i].scale && m_layout.kinds[i] == kinds[i];
    }
    if (same)
        return; // keep the Field objects that controls may hold
    clearFields();
    for (size_t i = 0; i < defs.size(); ++i) {
        const FieldDef& d = defs[i];
        m_fields.push_back(
            std::make_unique<Field>(this, static_cast<int>(i), d.name, d.type, d.size, d.scale));
        m_layout.kinds.push_back(kinds[i]);
        m_layout.scales.push_back(d.scale);
        QMetaType::Type t = QMetaType::QString;
        switch (d.type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            t = QMetaType::Int;
            break;
        case FieldType::LargeInt:
            t = QMetaType::LongLong;
            break;
        case FieldType::Boolean:
            t = QMetaType::Bool;
            break;
        default:
            break;
        }
        m_layout.types.push_back(t);
    }
}

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name).toStdString());
}

// --- navigation -----------------------------------------------------------------------------

void DataSet::moveTo(int row)
{
    checkActive();
    if (editing())
        post();
    const int count = recordCount();
    m_bof = row < 0;
    m_eof = row >= count;
    row = std::clamp(row, count ? 0 : -1, count - 1);
    if (count == 0)
        m_bof = m_eof = true;
    if (row != m_current) {
        m_current = row;
        emit currentChanged(row);
    }
}

void DataSet::setRecNo(int row)
{
    moveTo(row);
}
void DataSet::first()
{
    moveTo(0);
    m_bof = true;
}
void DataSet::last()
{
    moveTo(recordCount() - 1);
    m_eof = true;
}
void DataSet::next()
{
    moveTo(m_current + 1);
}
void DataSet::prior()
{
    moveTo(m_current - 1);
}

bool DataSet::locate(const QString& fieldName, const QVariant& value)
{
    checkActive();
    if (editing())
        post();
    const int col = fieldByName(fieldName).index();
    const QVariant want = m_fields[col]->convert(value);
    for (int r = 0; r < recordCount(); ++r) {
        if (storedValue(r, col) == want) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

// --- values ----------------------------------------------------------------------------------

QVariant DataSet::storedValue(int row, int column) const
{
    QVariant v = m_rows[row].value(m_layout, column);
    if (m_layout.kinds[column] == ColumnKind::BlobRef && !v.isNull())
        return fetchBlob(m_rows[row], column);
    return v;
}

QVariant DataSet::valueAt(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return QVariant();
    if (editing() && row == m_current)
        return const_cast<DataSet*>(this)->currentValue(column);
    return storedValue(row, column);
}

bool DataSet::isNullAt(int row, int column) const
{
    if (row < 0 || row >= recordCount())
        return true;
    if (editing() && row == m_current)
        return bufferValue(column).isNull();
    return m_rows[row].isNull(column);
}

QVariant DataSet::currentValue(int column) const
{
    checkActive();
    if (editing()) {
        const QVariant& v = bufferValue(column);
        if (v.canConvert<BlobId>() && v.userType() == qMetaTypeId<BlobId>()) {
            // an unchanged blob of the record being edited: read it from the stored row
            return storedValue(m_current, column);
        }
        return v;
    }
    if (m_current < 0)
        return QVariant();
    return storedValue(m_current, column);
}

void DataSet::setCurrentValue(int column, const QVariant& value)
{
    if (!editing())
        fail(this, "Dataset not in edit or insert mode");
    if (m_fields[column]->readOnly())
        fail(this, "Cannot modify a read-only field");
    m_buffer[column] = value;
    emit fieldChanged(m_fields[column].get());
    emit rowChanged(m_current);
}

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
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return descending ? less(b, a) : less(a, b); });
        return rows;
    };
    if (!textual) {
        // The record being edited or inserted sorts by the value in its edit buffer.
        PackedRow edited;
        if (editing() && m_current >= 0) {
            RowBuilder one(1);
            try {
                one.addValue(kind, m_layout.scales[column], bufferValue(column));
                edited = one.finish();
            } catch (const std::exception&) {
                // a value the column cannot hold, which posting refuses: the row sorts as stored
            }
        }
        std::vector<std::pair<bool, double>> keys(n);
        std::vector<int64_t> whole(n);
        const bool isDouble = kind == ColumnKind::Double;
        for (int r = 0; r < n; ++r) {
            const bool buffered = r == m_current && !edited.empty();
            const PackedRow& row = buffered ? edited : m_rows[r];
            const int c = buffered ? 0 : column;
            if (row.isNull(c)) {
                keys[r] = {false, 0};
                continue;
            }
            keys[r].first = true;
            int64_t v = 0;
            switch (kind) {
            case ColumnKind::Date: {
                int32_t d;
                std::memcpy(&d, row.data(c), sizeof d);
                v = d;
                break;
            }
            case ColumnKind::Time: {
                uint32_t t;
                std::memcpy(&t, row.data(c), sizeof t);
                v = t;
                break;
            }
            case ColumnKind::Timestamp: {
                int32_t d;
                uint32_t t;
                std::memcpy(&d, row.data(c), sizeof d);
                std::memcpy(&t, row.data(c) + 4, sizeof t);
                v = static_cast<int64_t>(d) * 1000000000LL + t;
                break;
            }
            case ColumnKind::Double:
                keys[r].second = row.dbl(c);
                break;
            default:
                v = row.int64(c);
            }
            whole[r] = v;
        }
        return finish([&](int a, int b) {
            if (keys[a].first != keys[b].first)
                return !keys[a].first;
            return isDouble ? keys[a].second < keys[b].second : whole[a] < whole[b];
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
    std::vector<int> byKey(present.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    if (descending)
        std::stable_sort(byKey.begin(), byKey.end(),
                         [&](int a, int b) { return keys[b].compare(keys[a]) < 0; });
    else
        std::stable_sort(byKey.begin(), byKey.end(),
                         [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    auto out = rows.begin();
    if (!descending)
        out = std::copy(nulls.begin(), nulls.end(), out);
    for (int k : byKey)
        *out++ = present[k];
    if (descending)
        std::copy(nulls.begin(), nulls.end(), out);
    return rows;
}

// --- editing ---------------------------------------------------------------------------------

void DataSet::append()
{
    beginInsert(-1);
}

void DataSet::insert()
{
    beginInsert(std::max(m_current, 0));
}

void DataSet::beginInsert(int row)
{
    checkActive();
    if (editing())
        post();
    std::vector<QVariant> buffer(fieldCount());
    doInitRecord(buffer);
    if (row < 0)
        row = recordCount();
    if (m_nullRow.empty() || m_nullRow.columns() != fieldCount())
        m_nullRow = PackedRow::pack(m_layout, std::vector<QVariant>(fieldCount()));
    m_rows.insert(m_rows.begin() + row, m_nullRow.clone());
    m_buffer = std::move(buffer);
    m_current = row;
    m_bof = m_eof = false;
    setState(State::Insert);
    emit rowInserted(row);
    emit currentChanged(row);
}

void DataSet::edit()
{
    checkActive();
    if (editing())
        return;
    if (m_current < 0)
        fail(this, "Cannot perform this operation on an empty dataset");
    m_buffer.assign(fieldCount(), QVariant());
    for (int c = 0; c < fieldCount(); ++c)
        m_buffer[c] = m_rows[m_current].value(m_layout, c); // blobs stay as references
    setState(State::Edit);
}

void DataSet::packBuffer(PackedRow readBack)
{
    if (!readBack.empty()) {
        m_rows[m_current] = std::move(readBack);
        return;
    }
    if (!m_packer || m_packer->columns() != fieldCount())
        m_packer = std::make_unique<RowBuilder>(fieldCount());
    m_rows[m_current] = m_packer->pack(m_layout, m_buffer);
}

void DataSet::post()
{
    checkActive();
    if (!editing())
        return;
    if (m_state == State::Insert)
        doInsertRecord(m_buffer);
    else
        doUpdateRecord(m_rows[m_current], m_buffer);
    packBuffer(doReadBack(m_buffer));
    m_buffer.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
}

void DataSet::replaceRow(int row, PackedRow packed)
{
    m_rows[row] = std::move(packed);
    emit rowChanged(row);
}

void DataSet::removeCurrentRow()
{
    const int row = m_current;
    m_rows.erase(m_rows.begin() + row);
    emit rowRemoved(row);
    m_current = std::min(row, recordCount() - 1);
    m_bof = m_current <= 0;
    m_eof = recordCount() == 0;
    emit currentChanged(m_current);
}

void DataSet::cancel()
{
    if (!editing())
        return;
    const bool inserting = m_state == State::Insert;
    m_buffer.clear();
    setState(State::Browse);
    if (inserting)
        removeCurrentRow();
    else
        emit rowChanged(m_current);
}

void DataSet::remove()
{
    checkActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        fail(this, "Cannot perform this operation on an empty dataset");
    doDeleteRecord(m_rows[m_current]);
    removeCurrentRow();
}

void DataSet::doRefresh()
{
    m_rows.clear();
    doOpen();
}

void DataSet::refresh()
{
    checkActive();
    if (editing())
        post();
    const int key = keyColumn();
    QVariant keyValue;
    if (key >= 0 && m_current >= 0)
        keyValue = m_rows[m_current].value(m_layout, key);
    const int oldRow = m_current;
    doRefresh();
    int row = -1;
    if (!keyValue.isNull()) {
        for (int r = 0; r < recordCount(); ++r)
            if (m_rows[r].value(m_layout, key) == keyValue) {
                row = r;
                break;
            }
    }
    if (row < 0)
        row = std::min(std::max(oldRow, 0), recordCount() - 1);
    m_current = row;
    m_bof = row <= 0;
    m_eof = recordCount() == 0;
    emit dataReset();
    emit currentChanged(m_current);
}

} // namespace db
