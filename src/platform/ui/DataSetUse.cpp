#include "DataSetUse.h"

#include "platform/db/DataSet.h"

#include <QHash>

namespace ui {

namespace {
struct Use
{
    int count = 0;
    bool opened = false; // opened by the first acquire, so closed by the last release
};

QHash<db::DataSet*, Use>& uses()
{
    static QHash<db::DataSet*, Use> table;
    return table;
}
} // namespace

void DataSetUse::acquire(db::DataSet* dataSet)
{
    if (!dataSet)
        return;
    auto& table = uses();
    auto it = table.find(dataSet);
    if (it == table.end() || it->count == 0) {
        const bool wasOpen = dataSet->active();
        dataSet->open(); // errors propagate before anything is counted
        Use use;
        use.opened = !wasOpen;
        if (it == table.end())
            QObject::connect(dataSet, &QObject::destroyed, [dataSet] { uses().remove(dataSet); });
        table.insert(dataSet, use);
        it = table.find(dataSet);
    } else if (!dataSet->active()) {
        dataSet->open(); // closed by someone meanwhile: the users still want rows
    }
    ++it->count;
}

void DataSetUse::release(db::DataSet* dataSet)
{
    auto& table = uses();
    auto it = table.find(dataSet);
    if (it == table.end() || it->count == 0)
        return;
    if (--it->count == 0 && it->opened)
        dataSet->close();
}

int DataSetUse::count(db::DataSet* dataSet)
{
    const auto& table = uses();
    const auto it = table.find(dataSet);
    return it == table.end() ? 0 : it->count;
}

} // namespace ui
