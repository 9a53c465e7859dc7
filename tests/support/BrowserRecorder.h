// Stands in for the default browser while it lives: every address the program opens through
// QDesktopServices::openUrl is recorded (and handed to an optional action) instead of reaching a
// browser. The handler goes away with the recorder, so a test that returns early on a failed check
// leaves no handler behind that points at a destroyed object.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class BrowserRecorder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserRecorder)
public:
    // `whenOpened` runs after each address is recorded, as a browser launcher would run.
    explicit BrowserRecorder(std::function<void(const QUrl&)> whenOpened = {},
                             QStringList schemes = {QStringLiteral("http")});
    ~BrowserRecorder() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);

private:
    std::function<void(const QUrl&)> whenOpened_;
    QStringList schemes_;
};
