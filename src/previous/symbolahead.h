#pragma once

#include "common/upnqr.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace previous {

// Renders the UPN QR symbols of a run of orders on worker threads, ahead of the loop that stores
// them, in the order of the orders and at most a window of orders ahead of the one taken last. The
// orders may be given a batch at a time, as they are read. Orders given without a payload
// (incomplete ones) cost nothing. A symbol that could not be made (a character outside the symbol's
// set) is simply missing: the loop then runs the normal store, which reports it.
class SymbolsAhead
{
public:
    // An order's payload fields, or none when it gets no QR code.
    struct Entry
    {
        bool wanted = false;
        UpnQrOrder order;
    };

    // At most threads workers (0: one per processor), started as orders are given.
    explicit SymbolsAhead(std::vector<Entry> entries = {}, unsigned threads = 0);
    ~SymbolsAhead();
    SymbolsAhead(const SymbolsAhead&) = delete;
    SymbolsAhead& operator=(const SymbolsAhead&) = delete;

    // Gives the next orders, after those given so far.
    void add(std::vector<Entry> entries);

    // Waits for the symbol of order i (taken in increasing order), at most maxWait, and hands it over:
    // true with the payload and the symbol when it was made; false for an order not given, one that
    // got no symbol, and one whose symbol was not ready in time (the caller makes it itself; the
    // workers leave it).
    bool take(size_t i, QString& payload, QByteArray& symbol,
              std::chrono::milliseconds maxWait = std::chrono::milliseconds::max());

private:
    struct Result
    {
        bool done = false;
        bool ok = false;
        QString payload;
        QByteArray symbol;
    };

    void work();

    unsigned m_maxThreads;
    std::vector<Entry> m_entries;  // guarded by m_mutex; a worker moves its order out
    std::vector<Result> m_results; // guarded by m_mutex
    size_t m_nextToRender = 0;     // guarded by m_mutex
    size_t m_taken = 0;            // the loop's position, guarded by m_mutex
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_rendered;
    std::condition_variable m_roomAhead;
    std::vector<std::thread> m_threads;
};

} // namespace previous
