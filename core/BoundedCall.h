// One way to make a call that may never return (the system's resolver, the desktop keyring) and
// not wait for it longer than a limit: the call runs on a long-lived thread of a lane; the caller
// waits for it up to the limit and then gives it up, and the call runs on to its end with what it
// owns. Threads never end (a thread that has run Qt code must not end before the process), and a
// call never waits behind one that was given up: a lane that may grow starts another thread, and
// a lane at its size refuses at once. Every call counts as running work (RunningWork.h) until it
// ends. Standard C++ only; results are handed over under a mutex.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace core {

// A call that could not start: every thread of its lane is busy, one of them with a call that
// was given up and may never return.
class ECallRefused : public std::exception {
public:
    const char* what() const noexcept override { return "the lane is busy with a call given up"; }
};

namespace detail {
struct CallState;
struct LaneState;
} // namespace detail

// A set of long-lived threads that run bounded calls in the order they come, started as calls
// need them, up to `mostThreads`.
class CallLane {
public:
    explicit CallLane(std::size_t mostThreads);
    ~CallLane();
    CallLane(const CallLane&) = delete;
    CallLane& operator=(const CallLane&) = delete;

    // True on one of this lane's threads.
    bool isOwnThread() const;
    // How many threads the lane has started so far.
    std::size_t threadCount() const;

private:
    friend class PendingCall;
    std::shared_ptr<detail::LaneState> state_;
};

// One call under way on a lane, its limit counted from its start. Started on one of the lane's
// own threads, the call runs there and then, within the call that thread runs, whose limit
// covers it: no bounded call inside another.
class PendingCall {
public:
    // `late`, when given, runs once if the limit passes before the call ends, on whichever thread
    // finds it late: a waiter, or the one thread that watches the limits of calls nobody waits
    // for. Throws ECallRefused, or std::system_error when no thread can be started.
    PendingCall(CallLane& lane, std::chrono::milliseconds limit, std::function<void()> work,
                std::function<void()> late = {});
    ~PendingCall();
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    // Waits for the end of the call, up to its limit: true when it ended in time (a failure it
    // threw is thrown again here, unchanged), false once it is given up.
    bool wait();
    // Ended, or given up, without waiting.
    bool isSettled() const;

private:
    std::shared_ptr<detail::CallState> state_;
};

// work() on the lane, waited for up to `limit`: its result, or nullopt when the call was given
// up. The call owns `work` and what it captures, so it may end after its caller is gone.
template <class Work>
auto callWithin(CallLane& lane, std::chrono::milliseconds limit, Work work)
    -> std::optional<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    auto slot = std::make_shared<std::optional<Result>>();
    PendingCall call(lane, limit,
                     [slot, work = std::move(work)]() mutable { slot->emplace(work()); });
    if (!call.wait())
        return std::nullopt;
    return std::move(*slot);
}

} // namespace core
