// Runs a blocking call (a web request, a name lookup) on a worker thread while the user-interface
// thread keeps turning its event loop: windows repaint, can be moved and answer the window
// manager's liveness checks. The user's input meanwhile (mouse, keys, wheel, close requests) stays
// queued by the platform and is handled, in order, once the call has ended; so no other command
// starts inside the one that waits.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `work` on a thread of its own and returns when it has ended; an exception it throws is
// thrown again here, on the calling thread, unchanged. The caller must not touch what `work`
// touches until this returns. A request to end the program meanwhile does not cut the wait short:
// the worker is always joined before this returns, and the program ends after the command.
void waitOffThread(const std::function<void()>& work);

// The same for a call that returns a value.
template <typename Work> auto runOffThread(Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        waitOffThread(std::forward<Work>(work));
    } else {
        std::optional<Result> result;
        waitOffThread([&] { result.emplace(work()); });
        return std::move(*result);
    }
}

// True while the user-interface thread waits in waitOffThread (for the shell, which holds any
// command that would start meanwhile).
bool isWaitingOffThread();
