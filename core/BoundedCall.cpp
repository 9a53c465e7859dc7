// The lanes' threads, the calls they run, and the watch over the limits of calls nobody waits
// for. Lock order: a lane's mutex before a call's; nothing takes a lane's mutex holding a call's.
#include "BoundedCall.h"

#include "RunningWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

namespace detail {

struct CallState {
    std::function<void()> work;
    std::function<void()> late;
    std::chrono::steady_clock::time_point deadline;
    std::mutex mutex;
    std::condition_variable settled;
    bool ended = false;
    std::atomic<bool> givenUp{false};
    std::exception_ptr failure;
    // From the start of the call to its end, on whichever thread that is.
    std::unique_ptr<RunningWork> counted;

    // Gives the call up unless it has ended or is given up already; the caller then runs the
    // returned late notice, outside the lock.
    std::function<void()> giveUpLocked() {
        if (ended || givenUp.load())
            return {};
        givenUp.store(true);
        settled.notify_all();
        return std::move(late);
    }
};

struct LaneState {
    std::size_t mostThreads = 1;
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::shared_ptr<CallState>> calls;
    std::vector<std::shared_ptr<CallState>> running;
    std::size_t threads = 0;
    std::size_t idle = 0;
};

} // namespace detail

namespace {

using detail::CallState;
using detail::LaneState;

// The lane this thread serves, if any.
thread_local const LaneState* ownLane = nullptr;

void runCall(CallState& call) {
    std::exception_ptr failure;
    try {
        call.work();
    } catch (...) {
        failure = std::current_exception();
    }
    // What the call owns goes here, on its thread, not later on whichever thread lets go last.
    call.work = nullptr;
    std::function<void()> late;
    {
        const std::lock_guard lock(call.mutex);
        call.failure = std::move(failure);
        // Off the count before anyone waiting goes on, so that a caller that saw the call end
        // finds it counted off.
        call.counted.reset();
        call.ended = true;
        late = std::move(call.late);
        call.settled.notify_all();
    }
}

[[noreturn]] void serve(std::shared_ptr<LaneState> lane) {
    ownLane = lane.get();
    for (;;) {
        std::shared_ptr<CallState> call;
        {
            std::unique_lock lock(lane->mutex);
            ++lane->idle;
            lane->queued.wait(lock, [&] { return !lane->calls.empty(); });
            --lane->idle;
            call = std::move(lane->calls.front());
            lane->calls.pop_front();
            lane->running.push_back(call);
        }
        runCall(*call);
        const std::lock_guard lock(lane->mutex);
        lane->running.erase(std::find(lane->running.begin(), lane->running.end(), call));
    }
}

// The one thread that gives up, at their limits, calls that have a late notice, so that the
// notice comes in time even when nobody waits. Started with the first such call and never ended.
class LimitWatch {
public:
    void watch(const std::shared_ptr<CallState>& call) {
        const std::lock_guard lock(mutex_);
        if (!started_) {
            std::thread([this] { serve(); }).detach();
            started_ = true;
        }
        limits_.emplace(call->deadline, call);
        changed_.notify_all();
    }

private:
    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (limits_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto first = limits_.begin();
            if (std::chrono::steady_clock::now() < first->first) {
                changed_.wait_until(lock, first->first);
                continue;
            }
            const std::shared_ptr<CallState> call = first->second.lock();
            limits_.erase(first);
            if (!call)
                continue;
            lock.unlock();
            std::function<void()> late;
            {
                const std::lock_guard callLock(call->mutex);
                late = call->giveUpLocked();
            }
            if (late)
                late();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<std::chrono::steady_clock::time_point, std::weak_ptr<CallState>> limits_;
    bool started_ = false;
};

LimitWatch& limitWatch() {
    // Never destroyed: its thread may wait on it while static objects are torn down.
    static LimitWatch* const instance = new LimitWatch;
    return *instance;
}

} // namespace

CallLane::CallLane(std::size_t mostThreads) : state_(std::make_shared<LaneState>()) {
    state_->mostThreads = std::max<std::size_t>(mostThreads, 1);
}

// The threads keep the lane's state; they wait for calls that will not come.
CallLane::~CallLane() = default;

bool CallLane::isOwnThread() const {
    return ownLane == state_.get();
}

std::size_t CallLane::threadCount() const {
    const std::lock_guard lock(state_->mutex);
    return state_->threads;
}

PendingCall::PendingCall(CallLane& lane, std::chrono::milliseconds limit,
                         std::function<void()> work, std::function<void()> late)
    : state_(std::make_shared<CallState>()) {
    state_->deadline = std::chrono::steady_clock::now() + limit;
    if (lane.isOwnThread()) {
        // Within the call this thread runs, and bounded by its limit.
        state_->work = std::move(work);
        runCall(*state_);
        return;
    }
    state_->work = std::move(work);
    state_->late = std::move(late);
    const bool watched = bool(state_->late);
    LaneState& shared = *lane.state_;
    {
        const std::lock_guard lock(shared.mutex);
        if (shared.idle <= shared.calls.size()) {
            if (shared.threads < shared.mostThreads) {
                std::thread([lane = lane.state_] { serve(lane); }).detach();
                ++shared.threads;
            } else {
                const auto givenUp = [](const std::shared_ptr<CallState>& call) {
                    return call->givenUp.load();
                };
                if (std::any_of(shared.running.begin(), shared.running.end(), givenUp) ||
                    std::any_of(shared.calls.begin(), shared.calls.end(), givenUp))
                    throw ECallRefused();
            }
        }
        state_->counted = std::make_unique<RunningWork>();
        shared.calls.push_back(state_);
        shared.queued.notify_one();
    }
    if (watched)
        limitWatch().watch(state_);
}

PendingCall::~PendingCall() = default;

bool PendingCall::wait() {
    std::function<void()> late;
    std::exception_ptr failure;
    {
        std::unique_lock lock(state_->mutex);
        if (!state_->settled.wait_until(lock, state_->deadline,
                                        [&] { return state_->ended || state_->givenUp.load(); }))
            late = state_->giveUpLocked();
        if (state_->ended) {
            if (!state_->failure)
                return true;
            // Taken out of the call under its lock: the lane's thread may be the last to let go
            // of the call, and the failure then must no longer be the call's.
            failure = std::move(state_->failure);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (late)
        late();
    return false;
}

bool PendingCall::isSettled() const {
    const std::lock_guard lock(state_->mutex);
    return state_->ended || state_->givenUp.load();
}

} // namespace core
