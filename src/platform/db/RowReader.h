#pragma once

// Internal to the data layer: reading the rest of a statement's rows on threads of their own.

#include "RowStore.h"

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

class Statement;

// Fetches and packs the rows of an open statement on threads of their own, so that the program's
// window stays free while they are read; the dataset takes them over in batches. One thread
// fetches, the engine writing each row straight into a batch of messages; another packs the
// batches, so that packing, allocating and first touching the rows' memory overlap the engine's
// work instead of following it. The engine serialises the calls on one attachment, so the
// window's own statements run meanwhile, each waiting at most for the fetch under way.
//
// Only the fetching thread touches the statement's cursor while it runs; the statement stops the
// reader (close, invalidate) before doing anything else with it.
class RowReader
{
public:
    explicit RowReader(Statement& statement);
    ~RowReader(); // asks the threads to stop and waits for the fetch under way
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Moves at most maxRows of the rows read to the end of out, oldest first; when fewer than
    // enough are ready, waits up to waitNs for that many (or the last). Returns whether rows remain
    // to be taken (false once the last row was taken). When reading failed, the rows read before
    // the failure are taken first and the next call throws the error.
    bool take(std::vector<PackedRow>& out, size_t maxRows, qint64 waitNs, size_t enough = 1);

private:
    // Rows as the engine wrote them, a message every stride bytes.
    struct Messages
    {
        std::vector<unsigned char> bytes;
        size_t rows = 0;
    };
    void fetchRows(); // the fetching thread
    void packRows();  // the packing thread
    // Hands a batch of messages to the packer, waiting while it is behind; false once stopping.
    bool pass(Messages& batch, bool last, std::exception_ptr failure);
    void hand(std::vector<PackedRow>& batch, bool last, std::exception_ptr failure);

    Statement& m_statement;
    const size_t m_stride; // bytes from one message to the next in a batch

    // fetched and not yet packed
    std::mutex m_fetchedMutex;
    std::condition_variable m_fetchedChanged;
    std::deque<Messages> m_fetched;
    std::vector<Messages> m_spare; // batches packed, to be filled again
    bool m_fetchDone = false;
    std::exception_ptr m_fetchFailure;

    // packed and not yet taken
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<PackedRow> m_rows;
    size_t m_taken = 0;  // the first rows of m_rows that were taken already
    size_t m_enough = 1; // the rows that take() waits for: fewer are handed over without waking it
    bool m_done = false; // the statement gave its last row, or failed
    std::exception_ptr m_failure;

    std::atomic<bool> m_stop{false};
    // last: they start when every member above is ready
    std::thread m_packer;
    std::thread m_fetcher;
};

} // namespace db
