#pragma once

// Threads the windows start and do not wait for: a job, a look at the file system, the
// check of a list. A file system that stops answering can hold such a thread for good,
// so no window waits for one; the program counts them instead, and ends without its
// exit handlers while one may still be at work.

#include <functional>

namespace orvanta {

// Runs Work on a thread of its own, counted while it runs. Work must own all it touches
// (copies, shared state): nothing it reaches may go away before it ends.
void StartDetached(std::function<void()> Work);

// Whether a thread StartDetached started may still be at work. Read after the event
// loop has ended, zero means none touches anything any more.
bool DetachedAtWork() noexcept;

} // namespace orvanta
