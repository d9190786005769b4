#pragma once

#include "DataSet.h"

namespace db {

// A dataset that lives in memory only: its fields are defined in code, opening starts it empty,
// and posted rows stay until it is closed or emptied.
class MemTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);

    // Field definitions; change them only while the table is closed.
    void clearFieldDefs() { m_defs.clear(); }
    void addFieldDef(const QString& name, FieldType type, int size = 0, int scale = 0);
    const std::vector<FieldDef>& fieldDefs() const { return m_defs; }

    void emptyTable(); // removes every row and stays open

protected:
    void doOpen() override;
    void doRefresh() override {} // the rows live here only

private:
    std::vector<FieldDef> m_defs;
};

} // namespace db
