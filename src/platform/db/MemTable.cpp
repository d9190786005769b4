/*
 * Keeps field definitions given in code and turns them into the dataset's fields each time it
 * opens, with no rows; emptying the table is a close followed by an open.
 */
#include "MemTable.h"

namespace db {

MemTable::MemTable(QObject* parent) : DataSet(parent) {}

void MemTable::addFieldDef(const QString& name, FieldType type, int size, int scale)
{
    m_defs.push_back(FieldDef{name, type, size, scale});
}

void MemTable::doOpen()
{
    std::vector<ColumnKind> kinds;
    for (const FieldDef& d : m_defs) {
        switch (d.type) {
        case FieldType::String:
        case FieldType::Memo:
            kinds.push_back(ColumnKind::Text);
            break;
        case FieldType::Blob:
            kinds.push_back(ColumnKind::Bytes);
            break;
        case FieldType::Float:
            kinds.push_back(ColumnKind::Double);
            break;
        case FieldType::Numeric:
            kinds.push_back(ColumnKind::Scaled);
            break;
        case FieldType::Date:
            kinds.push_back(ColumnKind::Date);
            break;
        case FieldType::Time:
            kinds.push_back(ColumnKind::Time);
            break;
        case FieldType::DateTime:
            kinds.push_back(ColumnKind::Timestamp);
            break;
        // SmallInt, Integer, LargeInt and Boolean all keep their values as Int64.
        default:
            kinds.push_back(ColumnKind::Int64);
            break;
        }
    }
    defineFields(m_defs, kinds);
}

void MemTable::emptyTable()
{
    // A closed table is left closed; an open one is reopened, and doOpen defines the fields again
    // with no rows.
    if (!active())
        return;
    close();
    open();
}

} // namespace db
