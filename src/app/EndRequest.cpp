/*
 * Keeps one process-wide flag that a signal handler raises and any thread polls; relaxed order
 * suffices because no other data travels with it.
 */
#include "app/EndRequest.h"

#include <atomic>

namespace {
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
} // namespace

bool endRequested()
{
    return requested.load(std::memory_order_relaxed);
}

void requestEnd()
{
    requested.store(true, std::memory_order_relaxed);
}

void clearEndRequest()
{
    requested.store(false, std::memory_order_relaxed);
}
