#include "Detached.h"

#include <atomic>
#include <thread>

namespace orvanta {

namespace {

// T1: counted up by the starting thread before the thread starts, down by the thread as
// the last thing it does with anything shared (release), read after the event loop has
// ended (acquire): zero then means no such thread touches anything any more.
std::atomic<int> gAtWork{0};

} // namespace

void StartDetached(std::function<void()> Work)
{
    gAtWork.fetch_add(1, std::memory_order_relaxed);
    std::thread([Work = std::move(Work)]() mutable {
        Work();
        Work = nullptr; // what it owned goes before the count says so
        gAtWork.fetch_sub(1, std::memory_order_release);
    }).detach();
}

bool DetachedAtWork() noexcept
{
    return gAtWork.load(std::memory_order_acquire) != 0;
}

} // namespace orvanta
