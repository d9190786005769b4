/*
 * Runs a statement's row reading as a two-thread pipeline. The fetcher thread fills fixed-stride
 * message batches from the cursor and passes them through a queue of at most two batches to the
 * packer thread. The packer turns each message into a PackedRow and appends it to m_rows, where
 * take() collects rows on the dataset's side. Emptied message buffers return through m_spare for
 * the fetcher to refill. Stopping goes through m_stop under m_fetchedMutex. A fetch failure
 * travels with the last batch, and take() raises it only after every earlier row was taken.
 */
#include "RowReader.h"

#include "Statement.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

namespace db {

namespace {
// Rows go on in batches: a lock and a hand-over between threads per batch, and the window takes
// them at once.
constexpr size_t batchRows = 512;
// A batch is also passed once 5 ms have gone by, even if it is short, so a slow statement still
// delivers its first rows soon.
constexpr qint64 batchMs = 5;
// Batches fetched ahead of the packer at most; the fetcher waits beyond that.
constexpr size_t fetchedAhead = 2;
} // namespace

// The stride rounds the message length up to a multiple of 16 (100 bytes gives 112), so each
// message starts a multiple of 16 bytes into its batch. The threads start in member declaration
// order, packer first, whatever the order of this list.
RowReader::RowReader(Statement& statement)
    : m_statement(statement), m_stride((statement.messageLength() + 15) & ~size_t(15)),
      m_packer([this] { packRows(); }), m_fetcher([this] { fetchRows(); })
{
}

RowReader::~RowReader()
{
    {
        // Set under the lock so that a thread that has just checked its wait predicate cannot miss
        // the wake-up below.
        std::lock_guard lock(m_fetchedMutex);
        m_stop = true;
    }
    m_fetchedChanged.notify_all();
    // The fetcher may be inside a fetch, and join waits for that fetch to return.
    m_fetcher.join();
    m_packer.join();
}

void RowReader::fetchRows()
{
    Messages batch;
    // Reuses the buffer of an already packed batch when one is spare; otherwise allocates room for
    // batchRows messages.
    auto fresh = [&] {
        std::lock_guard lock(m_fetchedMutex);
        if (!m_spare.empty()) {
            batch = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            batch.bytes.resize(m_stride * batchRows);
        }
        batch.rows = 0;
    };
    fresh();
    QElapsedTimer sincePassed;
    sincePassed.start();
    try {
        while (!m_stop && m_statement.fetchInto(batch.bytes.data() + batch.rows * m_stride)) {
            ++batch.rows;
            // the clock asked every 16 rows: it costs more than a row's bookkeeping
            if (batch.rows == batchRows || (batch.rows % 16 == 0 && sincePassed.elapsed() >= batchMs)) {
                // A false return means the reader is stopping, and the batch is dropped.
                if (!pass(batch, false, nullptr))
                    return;
                fresh();
                sincePassed.start();
            }
        }
    } catch (...) {
        // Rows fetched before the failure still go to the packer, with the error as the end mark.
        pass(batch, true, std::current_exception());
        return;
    }
    pass(batch, true, nullptr);
}

bool RowReader::pass(Messages& batch, bool last, std::exception_ptr failure)
{
    std::unique_lock lock(m_fetchedMutex);
    // At most fetchedAhead batches wait unpacked, which holds the fetcher back when packing lags.
    m_fetchedChanged.wait(lock, [this] { return m_fetched.size() < fetchedAhead || m_stop; });
    if (m_stop)
        return false;
    // An empty final batch carries only the end mark and the error.
    if (batch.rows > 0)
        m_fetched.push_back(std::move(batch));
    if (last) {
        m_fetchDone = true;
        m_fetchFailure = failure;
    }
    lock.unlock();
    m_fetchedChanged.notify_all();
    return true;
}

void RowReader::packRows()
{
    RowBuilder builder(static_cast<int>(m_statement.columns().size()));
    std::vector<PackedRow> packed;
    for (;;) {
        Messages batch;
        bool last = false;
        std::exception_ptr failure;
        {
            std::unique_lock lock(m_fetchedMutex);
            m_fetchedChanged.wait(lock, [this] { return !m_fetched.empty() || m_fetchDone || m_stop; });
            if (m_stop)
                return;
            if (!m_fetched.empty()) {
                batch = std::move(m_fetched.front());
                m_fetched.pop_front();
            } else {
                // The queue is drained and the fetcher has finished, so the end and any fetch
                // error go out only after every fetched batch was packed.
                last = true;
                failure = m_fetchFailure;
            }
        }
        m_fetchedChanged.notify_all(); // room for the fetcher
        try {
            packed.reserve(batch.rows);
            for (size_t i = 0; i < batch.rows; ++i)
                packed.push_back(m_statement.packMessage(builder, batch.bytes.data() + i * m_stride));
        } catch (...) { // out of memory: the fetcher stops at its next batch
            // The rows already packed from this batch are handed over together with the error.
            builder.discard();
            {
                std::lock_guard lock(m_fetchedMutex);
                m_stop = true;
            }
            m_fetchedChanged.notify_all();
            hand(packed, true, std::current_exception());
            return;
        }
        hand(packed, last, failure);
        if (last)
            return;
        std::lock_guard lock(m_fetchedMutex);
        m_spare.push_back(std::move(batch));
    }
}

void RowReader::hand(std::vector<PackedRow>& batch, bool last, std::exception_ptr failure)
{
    bool wake = last;
    {
        std::lock_guard lock(m_mutex);
        if (m_rows.empty()) // take() empties it once every row was taken
            m_rows.swap(batch);
        else
            std::move(batch.begin(), batch.end(), std::back_inserter(m_rows));
        batch.clear();
        if (last) {
            m_done = true;
            m_failure = failure;
        }
        // While a waiting take() has raised m_enough, smaller deliveries do not wake it; the last
        // delivery always does.
        wake = wake || m_rows.size() - m_taken >= m_enough;
    }
    if (wake)
        m_ready.notify_all();
}

bool RowReader::take(std::vector<PackedRow>& out, size_t maxRows, qint64 waitNs, size_t enough)
{
    std::unique_lock lock(m_mutex);
    // An enough of 0 counts as 1.
    enough = std::max<size_t>(enough, 1);
    if (m_rows.size() - m_taken < enough && !m_done && waitNs > 0) {
        m_enough = enough;
        m_ready.wait_for(lock, std::chrono::nanoseconds(waitNs),
                         [this, enough] { return m_rows.size() - m_taken >= enough || m_done; });
        // Reset so that later deliveries wake a waiter as soon as a single row is ready.
        m_enough = 1;
    }
    const size_t n = std::min(maxRows, m_rows.size() - m_taken);
    const auto first = m_rows.begin() + static_cast<std::ptrdiff_t>(m_taken);
    std::move(first, first + static_cast<std::ptrdiff_t>(n), std::back_inserter(out));
    m_taken += n;
    // Clearing once every row is taken lets hand() swap its batch in instead of appending to it.
    if (m_taken == m_rows.size()) {
        m_rows.clear();
        m_taken = 0;
    }
    if (!m_done || !m_rows.empty())
        return true;
    // The error is raised once, and a further call returns false. Example: when done with 3 rows
    // left, take(out, 2, ...) returns true, and the next call returns false or throws.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return false;
}

} // namespace db
