#include "RowReader.h"

#include "Statement.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

namespace db {

namespace {
// Rows are handed over in batches: a lock per batch, and the window takes them at once.
constexpr size_t batchRows = 256;
constexpr qint64 batchMs = 5;
} // namespace

RowReader::RowReader(Statement& statement, std::vector<ColumnKind> kinds)
    : m_statement(statement), m_kinds(std::move(kinds)), m_thread([this] { run(); })
{
}

RowReader::~RowReader()
{
    m_stop = true;
    m_thread.join();
}

void RowReader::run()
{
    RowBuilder builder(static_cast<int>(m_kinds.size()));
    std::vector<PackedRow> batch;
    batch.reserve(batchRows);
    QElapsedTimer sinceHanded;
    sinceHanded.start();
    std::exception_ptr failure;
    auto hand = [&](bool last) {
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
        m_ready.notify_all();
    };
    try {
        while (!m_stop && m_statement.fetch()) {
            batch.push_back(m_statement.packRow(builder, m_kinds));
            if (batch.size() >= batchRows || sinceHanded.elapsed() >= batchMs) {
                hand(false);
                batch.reserve(batchRows);
                sinceHanded.start();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    hand(true);
}

bool RowReader::take(std::vector<PackedRow>& out, size_t maxRows, qint64 waitNs)
{
    std::unique_lock lock(m_mutex);
    if (m_taken == m_rows.size() && !m_done && waitNs > 0)
        m_ready.wait_for(lock, std::chrono::nanoseconds(waitNs),
                         [this] { return m_taken < m_rows.size() || m_done; });
    const size_t n = std::min(maxRows, m_rows.size() - m_taken);
    const auto first = m_rows.begin() + static_cast<std::ptrdiff_t>(m_taken);
    std::move(first, first + static_cast<std::ptrdiff_t>(n), std::back_inserter(out));
    m_taken += n;
    if (m_taken == m_rows.size()) {
        m_rows.clear();
        m_taken = 0;
    }
    if (!m_done || !m_rows.empty())
        return true;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return false;
}

} // namespace db
