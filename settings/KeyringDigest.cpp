// One read at a time, a bounded call on the keyring's thread, which owns a share of the state.
#include "KeyringDigest.h"

#include "BoundedCall.h"
#include "CommandError.h"
#include "KeyringCalls.h"
#include "SettingsSources.h"
#include "Wipe.h"

#include <mutex>

struct KeyringDigest::State {
    Reader reader;
    std::chrono::milliseconds bound;
    Notice notice;
    mutable std::mutex mutex;
    QString digest; // empty: none held

    // One read; its end and its limit each look at `over` under the mutex, and the first of them
    // decides: a read given up at its limit leaves what it brings afterwards unused.
    struct Read {
        std::unique_ptr<core::PendingCall> call;
        bool over = false;
    };
    std::shared_ptr<Read> read; // the last read started; none before the first

    ~State() { core::wipe(digest); }

    void tell(const QString& note) const {
        if (notice)
            notice(note);
    }

    // Starts a read unless the digest is held or one is under way; the read to wait for, if any.
    std::shared_ptr<Read> start(const std::shared_ptr<State>& self) {
        std::unique_lock lock(mutex);
        if (!digest.isEmpty())
            return nullptr;
        if (read && !read->over)
            return read;
        auto next = std::make_shared<Read>();
        try {
            next->call = std::make_unique<core::PendingCall>(
                settings::keyringThread(), bound, [self, next] { self->readNow(*next); },
                [self, next] { self->late(*next); });
        } catch (const core::ECallRefused&) {
            lock.unlock();
            tell(settings::missingDigestNote(settings::keyringStillBusyMessage()));
            return nullptr;
        }
        read = next;
        return next;
    }

    // Runs the reader, on the keyring's thread.
    void readNow(Read& current) {
        QString found;
        const core::WipedOnExit wipedFound(found);
        QString note;
        try {
            found = reader();
        } catch (const ECommandError& failure) {
            note = failure.message();
        } catch (const std::exception& failure) {
            note = QString::fromLocal8Bit(failure.what());
        }
        bool kept = false;
        {
            const std::lock_guard lock(mutex);
            if (!current.over) {
                current.over = true;
                digest = found;
                kept = true;
            }
        }
        // Out before the call ends, and so before anyone waiting for it goes on.
        if (kept && !note.isEmpty())
            tell(note);
    }

    // The read's limit has passed before its end.
    void late(Read& current) {
        {
            const std::lock_guard lock(mutex);
            if (current.over)
                return;
            current.over = true;
        }
        tell(settings::missingDigestNote(settings::keyringLateMessage(bound)));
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
    (void)state_->start(state_);
}

QString KeyringDigest::take() {
    if (const std::shared_ptr<State::Read> read = state_->start(state_))
        read->call->wait();
    return peek();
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
