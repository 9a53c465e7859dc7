// One read at a time, on a detached thread that owns a share of the state; the caller waits on a
// condition variable with a deadline.
#include "KeyringDigest.h"

#include "CommandError.h"
#include "Wipe.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {
std::atomic<int> runningWork{0};
} // namespace

KeyringWork::KeyringWork() {
    ++runningWork;
}

KeyringWork::~KeyringWork() {
    --runningWork;
}

bool KeyringWork::anyRunning() {
    return runningWork.load() > 0;
}

struct KeyringDigest::State {
    Reader reader;
    std::chrono::milliseconds bound;
    Notice notice;
    mutable std::mutex mutex;
    std::condition_variable changed;
    QString digest; // empty: none held
    bool reading = false;

    ~State() { text::wipe(digest); }

    // Called with the mutex held.
    void startLocked(const std::shared_ptr<State>& self) {
        if (!digest.isEmpty() || reading)
            return;
        reading = true;
        std::thread([self] {
            const KeyringWork work;
            QString found;
            QString note;
            try {
                found = self->reader();
            } catch (const ECommandError& failure) {
                note = failure.message();
            } catch (const std::exception& failure) {
                note = QString::fromLocal8Bit(failure.what());
            }
            // The note goes first, so that it is out before anyone waiting goes on.
            if (!note.isEmpty() && self->notice)
                self->notice(note);
            {
                const std::lock_guard lock(self->mutex);
                self->digest = found;
                self->reading = false;
            }
            text::wipe(found);
            self->changed.notify_all();
        }).detach();
    }
};

KeyringDigest::KeyringDigest(Reader reader, std::chrono::milliseconds bound, Notice notice)
    : state_(std::make_shared<State>()) {
    state_->reader = std::move(reader);
    state_->bound = bound;
    state_->notice = std::move(notice);
}

KeyringDigest::~KeyringDigest() = default;

void KeyringDigest::startReading() {
    const std::lock_guard lock(state_->mutex);
    state_->startLocked(state_);
}

QString KeyringDigest::take() {
    std::unique_lock lock(state_->mutex);
    state_->startLocked(state_);
    state_->changed.wait_for(lock, state_->bound, [&] { return !state_->reading; });
    return state_->digest;
}

QString KeyringDigest::peek() const {
    const std::lock_guard lock(state_->mutex);
    return state_->digest;
}

QString feedDigest(const Settings& settings) {
    if (!settings.passwordDigest.isEmpty() || !settings.keyringDigest)
        return settings.passwordDigest;
    return settings.keyringDigest->take();
}
