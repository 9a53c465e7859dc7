// QtKeychain's jobs are asynchronous; each is run here to its end or to the bound.
#include "PasswordKeyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

QString oneLine(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text.simplified();
}

// Starts the job and waits for it. On time-out the job is left to finish (or not) on its own:
// deleting it while the keyring may still call back into it is not safe, and it deletes itself
// when it ends.
void runJob(QKeychain::Job* job, std::chrono::milliseconds bound) {
    job->setAutoDelete(false);
    bool finished = false;
    {
        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        job->start();
        if (!finished)
            loop.exec();
    }
    if (!finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        throw EKeyringError(
            QStringLiteral("связка ключей рабочего стола не ответила за %1 с")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count()));
    }
}

void throwUnlessDone(const QKeychain::Job& job) {
    using QKeychain::Error;
    switch (job.error()) {
    case Error::NoError:
    case Error::EntryNotFound:
        return;
    case Error::AccessDeniedByUser:
    case Error::AccessDenied:
        throw EKeyringError(QStringLiteral("связка ключей рабочего стола отказала в доступе: ") +
                            oneLine(job.errorString()));
    default:
        throw EKeyringError(QStringLiteral("связка ключей рабочего стола недоступна: ") +
                            oneLine(job.errorString()));
    }
}

} // namespace

std::optional<QString> DesktopKeyring::readDigest(const QString& login) {
    auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
    job->setKey(login);
    runJob(job, bound_);
    std::unique_ptr<QKeychain::ReadPasswordJob> owned(job);
    throwUnlessDone(*job);
    if (job->error() == QKeychain::EntryNotFound)
        return std::nullopt;
    return job->textData();
}

void DesktopKeyring::storeDigest(const QString& login, const QString& digest) {
    auto* job = new QKeychain::WritePasswordJob(kKeyringService);
    job->setKey(login);
    job->setTextData(digest);
    runJob(job, bound_);
    std::unique_ptr<QKeychain::WritePasswordJob> owned(job);
    throwUnlessDone(*job);
}

bool DesktopKeyring::forgetDigest(const QString& login) {
    // Deleting an entry that is not there is no error to the keyring; ask first so that the user
    // can be told.
    if (!readDigest(login))
        return false;
    auto* job = new QKeychain::DeletePasswordJob(kKeyringService);
    job->setKey(login);
    runJob(job, bound_);
    std::unique_ptr<QKeychain::DeletePasswordJob> owned(job);
    throwUnlessDone(*job);
    return true;
}
