// Times one "Сохранить" of the settings file: the checked, synced write under its lock beside a
// buffered QSaveFile without a sync (the way the file was once written, which could lose it).
// Prints the median milliseconds of one save over the rounds first, then the minimum and maximum.
//
//   settings_write checked|buffered [FOLDER] [--saves N]   (FOLDER: a temporary one by default)
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || (arguments[1] != "checked" && arguments[1] != "buffered")) {
        std::fputs("usage: settings_write checked|buffered [FOLDER] [--saves N]\n", stderr);
        return 2;
    }
    const bool checked = arguments[1] == "checked";
    int saves = 50;
    QString folderPath;
    for (int i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--saves" && i + 1 < arguments.size())
            saves = std::max(1, arguments[++i].toInt());
        else
            folderPath = arguments[i];
    }
    QTemporaryDir temporary(folderPath.isEmpty() ? QDir::tempPath() + "/settings_write-XXXXXX"
                                                 : folderPath + "/settings_write-XXXXXX");
    if (!temporary.isValid())
        return 1;
    const QString path = temporary.filePath("kvilon-agent.conf");
    // The example file the package installs, and a login that changes every save.
    const QByteArray example = "; The service's address.\n;service_url = http://www.kvilon.ru\n\n"
                               "; Your account's login.\n;login = your-login\n\n"
                               "; An outside page that computes MD5 digests.\n"
                               ";digest_url = http://md5.example/\n";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(example) != example.size())
            return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
        const QList<settings::SettingsEdit> edits{{"login", "login-" + QString::number(i)}};
        QElapsedTimer timer;
        timer.start();
        if (checked) {
            settings::writeSettingsFile(path, edits);
        } else {
            QFile old(path);
            if (!old.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray text = settings::editedSettingsText(old.readAll(), edits);
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() ||
                !file.commit())
                return 1;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f ms per save (min %.3f, max %.3f, %d saves)\n", times[times.size() / 2],
                times.front(), times.back(), saves);
    return 0;
}
