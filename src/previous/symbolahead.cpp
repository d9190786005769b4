#include "previous/symbolahead.h"

#include <algorithm>

namespace previous {

namespace {
// How far the workers may run ahead of the loop: enough to keep them busy, little enough to keep
// the symbols waiting in memory small (about a kilobyte each).
constexpr size_t window = 4096;
} // namespace

SymbolsAhead::SymbolsAhead(std::vector<Entry> entries, unsigned threads)
    : m_entries(std::move(entries)), m_results(m_entries.size())
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(1, m_entries.size())));
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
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
    for (;;) {
        size_t i;
        {
            std::unique_lock lock(m_mutex);
            m_roomAhead.wait(lock, [this] {
                return m_stop || m_nextToRender >= m_entries.size() || m_nextToRender < m_taken + window;
            });
            if (m_stop || m_nextToRender >= m_entries.size())
                return;
            i = m_nextToRender++;
        }
        Result result;
        const Entry& entry = m_entries[i];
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
            m_results[i] = std::move(result);
        }
        m_rendered.notify_all();
    }
}

bool SymbolsAhead::take(size_t i, QString& payload, QByteArray& symbol)
{
    if (i >= m_results.size())
        return false;
    Result result;
    {
        std::unique_lock lock(m_mutex);
        m_rendered.wait(lock, [&] { return m_results[i].done; });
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
