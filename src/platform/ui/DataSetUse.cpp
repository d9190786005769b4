#include "DataSetUse.h"

namespace ui {

void DataSetUse::acquire(db::DataSet*) {}
void DataSetUse::release(db::DataSet*) {}
int DataSetUse::count(db::DataSet*)
{
    return 0;
}

} // namespace ui
