#pragma once

// File system work off the window's thread: a stalled mount must never freeze a window,
// and a thread it holds for good must never reach a window that has gone.

#include "Detached.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvanta {

// Runs Work on a thread of its own, and Then with what it gave on Context's thread, unless
// Context has gone by then. Work must own all it touches (it gets copies), so a thread
// the file system holds for good harms nothing when it ends, or never does.
template <class TResult, class TWork, class TThen>
void RunOffThread(QObject* Context, TWork Work, TThen Then)
{
    struct TShared {
        std::mutex Lock;
        std::optional<TResult> Result; // under Lock: set once by the thread
    };
    auto Shared = std::make_shared<TShared>();
    // Counted while it runs (Detached.h), so the program's end knows of it.
    StartDetached([Shared, Work = std::move(Work)]() mutable {
        TResult Result = Work();
        const std::lock_guard Hold(Shared->Lock);
        Shared->Result = std::move(Result);
    });
    // Looked at from Context's own event loop, so Then runs where Context lives; a
    // timer rather than a queued call, which the thread would have to aim at an object
    // that may be gone.
    auto* Poll = new QTimer(Context);
    QObject::connect(Poll, &QTimer::timeout, Context, [Poll, Shared, Then = std::move(Then)] {
        std::optional<TResult> Result;
        {
            const std::lock_guard Hold(Shared->Lock);
            if (!Shared->Result)
                return;
            Result = std::move(Shared->Result);
        }
        Poll->stop();
        Poll->deleteLater();
        Then(*Result);
    });
    Poll->start(5);
}

} // namespace orvanta
