// The recording stand-in for the default browser.
#include "BrowserRecorder.h"

#include <QDesktopServices>

#include <utility>

// Routes each given URL scheme to the open() slot, which Qt looks up by that name, and unregisters
// the same schemes on destruction.
BrowserRecorder::BrowserRecorder(std::function<void(const QUrl&)> whenOpened, QStringList schemes)
    : whenOpened_(std::move(whenOpened)), schemes_(std::move(schemes)) {
    for (const QString& scheme : std::as_const(schemes_))
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

BrowserRecorder::~BrowserRecorder() {
    for (const QString& scheme : std::as_const(schemes_))
        QDesktopServices::unsetUrlHandler(scheme);
}

void BrowserRecorder::open(const QUrl& url) {
    urls << url;
    // Calling an empty std::function throws, so this check is what makes the action optional.
    if (whenOpened_)
        whenOpened_(url);
}
