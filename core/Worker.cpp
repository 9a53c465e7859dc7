// The worker thread and its queue.
#include "Worker.h"

#include "RunningWork.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace core {

namespace {

class Worker {
public:
    void post(std::function<void()> work) {
        const std::lock_guard lock(mutex_);
        if (!started_) {
            // Detached and never ended: it lives until the process ends, so nothing it has
            // run is torn down at a thread exit, and the process never waits for it.
            std::thread([this] { serve(); }).detach();
            started_ = true;
        }
        // Counted as running work until the job, and what it owns, is gone.
        jobs_.push_back(
            [counted = std::make_shared<RunningWork>(), work = std::move(work)] { work(); });
        queued_.store(true, std::memory_order_release);
        ++unfinished_;
        changed_.notify_all();
    }

    bool busy() {
        const std::lock_guard lock(mutex_);
        return unfinished_ > 0;
    }

    bool waitUntilIdle(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return unfinished_ == 0; });
    }

private:
    [[noreturn]] void serve() {
        for (;;) {
            std::function<void()> work;
            // Calls often come in a row (a command right after the last): looking a moment
            // before sleeping saves the wake-up of a thread that has just gone to sleep.
            spinUntil(kLookBeforeSleeping, [&] { return queued_.load(std::memory_order_acquire); });
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !jobs_.empty(); });
                work = std::move(jobs_.front());
                jobs_.pop_front();
                queued_.store(!jobs_.empty(), std::memory_order_release);
            }
            try {
                work();
            } catch (...) {
                // nobody waits for it to report to
            }
            // What the call owns goes here, on the worker.
            work = nullptr;
            {
                const std::lock_guard lock(mutex_);
                --unfinished_;
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<bool> queued_{false};
    int unfinished_ = 0;
    bool started_ = false;
};

Worker& worker() {
    // Never destroyed: the worker thread may wait on it while static objects are torn down.
    static Worker* const instance = new Worker;
    return *instance;
}

} // namespace

void spinUntil(std::chrono::microseconds bound, const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!ready() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void postToWorker(std::function<void()> work) {
    worker().post(std::move(work));
}

bool isWorkerBusy() {
    return worker().busy();
}

bool waitUntilWorkerIdle(std::chrono::milliseconds bound) {
    return worker().waitUntilIdle(bound);
}

} // namespace core
