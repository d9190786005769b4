#pragma once

// Internal to the data layer: reading the rest of a statement's rows on a thread of its own.

#include "RowStore.h"

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

class Statement;

// Fetches and packs the rows of an open statement on a thread of its own, so that the program's
// window stays free while they are read; the dataset takes them over in batches. The engine
// serialises the calls on one attachment, so the window's own statements run meanwhile, each
// waiting at most for the fetch under way.
//
// Only the reader touches the statement's cursor while it runs; the statement stops it (close,
// invalidate) before doing anything else with it.
class RowReader
{
public:
    RowReader(Statement& statement, std::vector<ColumnKind> kinds);
    ~RowReader(); // asks the thread to stop and waits for the fetch under way
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Moves at most maxRows of the rows read to the end of out, oldest first; when none are ready,
    // waits up to waitNs for some. Returns whether rows remain to be taken (false once the last
    // row was taken). When reading failed, the rows read before the failure are taken first and
    // the next call throws the error.
    bool take(std::vector<PackedRow>& out, size_t maxRows, qint64 waitNs);

private:
    void run();

    Statement& m_statement;
    const std::vector<ColumnKind> m_kinds;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<PackedRow> m_rows; // read and not yet taken
    size_t m_taken = 0;            // the first rows of m_rows that were taken already
    bool m_done = false;           // the statement gave its last row, or failed
    std::exception_ptr m_failure;
    std::atomic<bool> m_stop{false};
    std::thread m_thread; // last: starts when every member above is ready
};

} // namespace db
