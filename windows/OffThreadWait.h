// Runs a blocking call (a web request, a name lookup, a keyring read) on the program's one worker
// thread while the user-interface thread keeps turning its event loop: windows repaint, can be
// moved and answer the window manager's liveness checks. The user's input meanwhile is held in
// the program's own queue (HeldInput.h) and handled, in order, once the command is over; so no
// other command starts inside the one that waits.
//
// The worker is the program's one long-lived thread (Worker.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `work` on the worker and returns when it has ended; an exception it throws is thrown
// again here, on the calling thread, unchanged. The caller must not touch what `work` touches
// until this returns. When the wait is given up (giveUpWaiting), this throws EAbort at once and
// `work` runs on to its end on the worker, so it must own what it uses or borrow only what lives
// until the process ends (see core::isWorkerBusy).
void waitOffThread(std::function<void()> work);

// The same for a call that returns a value.
template <typename Work> auto runOffThread(Work work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        waitOffThread(std::move(work));
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        waitOffThread([result, work = std::move(work)]() mutable { result->emplace(work()); });
        return std::move(**result);
    }
}

// Lets the event loop go round once as a wait does (windows repaint, timers run, the user's input
// is held), for work done on the user-interface thread in pieces: between two of them. Throws
// EAbort when the program is asked to end meanwhile, as a wait does.
void letTheWindowsRepaint();

// True while the user-interface thread waits in waitOffThread (for the shell, which holds any
// command that would start meanwhile).
bool isWaitingOffThread();

// Ends every wait under way at once (the program has been asked to end): each throws EAbort.
// On the user-interface thread; without a wait under way it does nothing.
void giveUpWaiting();
