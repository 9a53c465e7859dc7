// QtKeychain's jobs are asynchronous; each runs here on the keyring's own long-lived thread,
// waited for up to the bound (KeyringCalls.h).
#include "PasswordKeyring.h"

#include "KeyringCalls.h"
#include "Wipe.h"

#include <QEventLoop>
#include <functional>
#include <memory>
#include <optional>
#include <qt6keychain/keychain.h>

namespace settings {

namespace {

// What a finished job left: its error and, for a read, the text it found.
struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
    Outcome() = default;
    // Moved, never copied: one copy of the text, wiped where it ends.
    Outcome(Outcome&& other) noexcept
        : error(other.error), errorString(std::move(other.errorString)),
          text(std::move(other.text)) {}
    Outcome& operator=(Outcome&& other) noexcept {
        error = other.error;
        errorString = std::move(other.errorString);
        std::swap(text, other.text);
        return *this;
    }
    ~Outcome() { core::wipe(text); }
};

// Runs one job with an event loop of its own, on the keyring's thread.
Outcome runCall(const std::function<QKeychain::Job*()>& makeJob) {
    Outcome outcome;
    QEventLoop loop;
    const std::unique_ptr<QKeychain::Job> job(makeJob());
    job->setAutoDelete(false);
    bool jobFinished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        jobFinished = true;
        loop.quit();
    });
    job->start();
    if (!jobFinished)
        loop.exec();
    outcome.error = job->error();
    outcome.errorString = job->errorString();
    if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job.get()))
        outcome.text = read->textData();
    return outcome;
}

// Runs the job on the keyring's thread (KeyringCalls.h) and waits at most `bound` for it. The
// keyring library may block inside the job before any event loop runs (it connects to the session
// bus synchronously), so only a wait outside the job's thread can bound it. On time-out the call
// is left to end when it returns, if ever; until then every later call fails at once, and the
// process ends without its static destructors (RunningWork.h). Made on the keyring's thread
// itself (the digest's read beside the windows), the job runs there within that read's bound.
Outcome runJob(std::function<QKeychain::Job*()> makeJob, std::chrono::milliseconds bound) {
    std::optional<Outcome> outcome;
    try {
        outcome = core::callWithin(keyringThread(), bound,
                                   [makeJob = std::move(makeJob)] { return runCall(makeJob); });
    } catch (const core::ECallRefused&) {
        throw EKeyringError(keyringStillBusyMessage());
    }
    if (!outcome)
        throw EKeyringError(keyringLateMessage(bound));
    return std::move(*outcome);
}

void throwUnlessDone(const Outcome& job) {
    using QKeychain::Error;
    switch (job.error) {
    case Error::NoError:
    case Error::EntryNotFound:
        return;
    case Error::AccessDeniedByUser:
    case Error::AccessDenied:
        throw EKeyringError(withDetail(
            QStringLiteral("связка ключей рабочего стола отказала в доступе"), job.errorString));
    default:
        throw EKeyringError(
            withDetail(QStringLiteral("связка ключей рабочего стола недоступна"), job.errorString));
    }
}

void runJobAndCheck(std::function<QKeychain::Job*()> makeJob, std::chrono::milliseconds bound) {
    const Outcome outcome = runJob(std::move(makeJob), bound);
    throwUnlessDone(outcome);
}

} // namespace

std::optional<QString> DesktopKeyring::readDigest(const QString& login) {
    Outcome outcome = runJob(
        [login] {
            auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
            job->setKey(login);
            return job;
        },
        bound_);
    throwUnlessDone(outcome);
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    QString text;
    std::swap(text, outcome.text);
    return text;
}

void DesktopKeyring::storeDigest(const QString& login, const QString& digest) {
    runJobAndCheck(
        [login, digest] {
            auto* job = new QKeychain::WritePasswordJob(kKeyringService);
            job->setKey(login);
            job->setTextData(digest);
            return job;
        },
        bound_);
}

bool DesktopKeyring::forgetDigest(const QString& login) {
    // Deleting an entry that is not there is no error to the keyring; ask first so that the user
    // can be told.
    {
        std::optional<QString> stored = readDigest(login);
        if (!stored)
            return false;
        const core::WipedOnExit wipedStored(*stored);
    }
    runJobAndCheck(
        [login] {
            auto* job = new QKeychain::DeletePasswordJob(kKeyringService);
            job->setKey(login);
            return job;
        },
        bound_);
    return true;
}

} // namespace settings
