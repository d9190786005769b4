#include "previous/symbolahead.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace previous {

namespace {
// How far the workers may run ahead of the loop: enough to keep them busy, little enough to keep
// the symbols waiting in memory small (about a kilobyte each).
constexpr size_t window = 4096;
// The workers' scheduling priority (nice), below the program's own 0.
constexpr int workerNiceness = 10;
} // namespace

SymbolsAhead::SymbolsAhead(std::vector<Entry> entries, unsigned threads)
    : m_maxThreads(threads ? threads : std::max(1u, std::thread::hardware_concurrency()))
{
    add(std::move(entries));
}

void SymbolsAhead::add(std::vector<Entry> entries)
{
    if (entries.empty())
        return;
    size_t given;
    {
        std::lock_guard lock(m_mutex);
        m_entries.insert(m_entries.end(), std::make_move_iterator(entries.begin()),
                         std::make_move_iterator(entries.end()));
        m_results.resize(m_entries.size());
        given = m_entries.size();
    }
    // No more workers than orders: a short run costs no idle threads.
    while (m_threads.size() < std::min<size_t>(m_maxThreads, given))
        m_threads.emplace_back([this] { work(); });
    m_roomAhead.notify_all();
}

SymbolsAhead::~SymbolsAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_roomAhead.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void SymbolsAhead::work()
{
    // Behind the user-interface thread: the workers fill every processor, and the windows must still
    // repaint at once whenever the loop lets them.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), workerNiceness);
    for (;;) {
        size_t i;
        Entry entry;
        {
            std::unique_lock lock(m_mutex);
            m_roomAhead.wait(lock, [this] {
                return m_stop || (m_nextToRender < m_entries.size() && m_nextToRender < m_taken + window);
            });
            if (m_stop)
                return;
            i = m_nextToRender++;
            entry = std::move(m_entries[i]);
        }
        Result result;
        if (entry.wanted) {
            try {
                CheckUpnQrCharacters(entry.order);
                result.payload = FormatUpnQrPayload(entry.order);
                result.symbol = RenderUpnQrSymbol(result.payload);
                result.ok = true;
            } catch (const std::exception&) {
                result = Result(); // the loop's own store reports it
            }
        }
        result.done = true;
        {
            std::lock_guard lock(m_mutex);
            if (i < m_taken)
                result = Result{true, false, {}, {}}; // the loop did not wait for it
            m_results[i] = std::move(result);
        }
        m_rendered.notify_all();
    }
}

bool SymbolsAhead::take(size_t i, QString& payload, QByteArray& symbol, std::chrono::milliseconds maxWait)
{
    Result result;
    {
        std::unique_lock lock(m_mutex);
        if (i >= m_results.size())
            return false;
        const auto done = [&] { return m_results[i].done; };
        if (maxWait == std::chrono::milliseconds::max())
            m_rendered.wait(lock, done);
        else if (!m_rendered.wait_for(lock, maxWait, done)) {
            // not ready: a worker that has not begun it skips it, one that has drops its result
            if (m_nextToRender <= i)
                m_entries[i].wanted = false;
            m_taken = std::max(m_taken, i + 1);
            lock.unlock();
            m_roomAhead.notify_all();
            return false;
        }
        result = std::move(m_results[i]);
        m_results[i] = Result{true, false, {}, {}};
        m_taken = std::max(m_taken, i + 1);
    }
    m_roomAhead.notify_all();
    if (!result.ok)
        return false;
    payload = std::move(result.payload);
    symbol = std::move(result.symbol);
    return true;
}

} // namespace previous
