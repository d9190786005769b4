#pragma once

namespace db {
class DataSet;
}

namespace ui {

// Shared datasets kept open while any window uses them. A window acquires each dataset it needs
// when it opens and releases it when it closes: the first acquire opens a closed dataset, and the
// last release closes it again. A dataset that was already open at the first acquire (opened by
// someone who does not count) is left open.
class DataSetUse
{
public:
    static void acquire(db::DataSet* dataSet); // opening errors propagate; nothing is counted then
    static void release(db::DataSet* dataSet);
    static int count(db::DataSet* dataSet);
};

} // namespace ui
