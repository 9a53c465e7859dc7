// One read at a time, on the program's worker, which owns a share of the state; the caller waits
// on a condition variable with a deadline.
#include "KeyringDigest.h"

#include "CommandError.h"
#include "Wipe.h"
#include "Worker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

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
    // Idle: no read asked for; Queued: a read waits its turn on the worker; Reading: a read runs.
    enum class Read { Idle, Queued, Reading } read = Read::Idle;

    ~State() { core::wipe(digest); }

    // Called with the mutex held. The read goes to the program's long-lived worker (see
    // Worker.h), never to a thread that ends once it has run the keyring's Qt code.
    void startLocked(const std::shared_ptr<State>& self) {
        if (!digest.isEmpty() || read != Read::Idle)
            return;
        read = Read::Queued;
        core::postToWorker([self] {
            {
                const std::lock_guard lock(self->mutex);
                if (self->read != Read::Queued)
                    return; // taken over by a take() that could not wait for its turn
                self->read = Read::Reading;
            }
            self->readNow();
        });
    }

    // Runs the reader on the calling thread; `read` is Reading, the mutex not held.
    void readNow() {
        const KeyringWork work;
        QString found;
        QString note;
        try {
            found = reader();
        } catch (const ECommandError& failure) {
            note = failure.message();
        } catch (const std::exception& failure) {
            note = QString::fromLocal8Bit(failure.what());
        }
        // The note goes first, so that it is out before anyone waiting goes on.
        if (!note.isEmpty() && notice)
            notice(note);
        {
            const std::lock_guard lock(mutex);
            digest = found;
            read = Read::Idle;
        }
        core::wipe(found);
        changed.notify_all();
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
    if (!state_->digest.isEmpty())
        return state_->digest;
    // A read not yet begun (or none asked for) runs here: the caller may be the worker itself,
    // behind which a queued read would never get its turn.
    if (state_->read != State::Read::Reading) {
        state_->read = State::Read::Reading;
        lock.unlock();
        state_->readNow();
        lock.lock();
    } else {
        state_->changed.wait_for(lock, state_->bound,
                                 [&] { return state_->read != State::Read::Reading; });
    }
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
