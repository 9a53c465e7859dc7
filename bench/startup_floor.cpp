// startup-floor: the least a Qt Widgets program does to start with five windows of as many
// widgets as the agent's and show the first: plain labels, no style, font, pictures or
// settings. It ends at the first expose, like startup-agent.
//
//   startup-floor N1 N2 N3 N4 N5     widgets in each window (startup-agent --count)
#include "QuitAtFirstExpose.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 6)
        return 2;
    // The agent's window sizes, in the order it creates them.
    const std::array<QSize, 5> sizes{QSize(654, 180), QSize(655, 391), QSize(697, 413),
                                     QSize(188, 204), QSize(655, 613)};
    std::array<std::unique_ptr<QWidget>, 5> windows;
    for (int i = 0; i < 5; ++i) {
        windows[i] = std::make_unique<QWidget>();
        windows[i]->setWindowTitle(QStringLiteral("Kvilon агент (" KVILON_VERSION ")"));
        windows[i]->resize(sizes[i]);
        const int count = std::atoi(argv[i + 1]);
        for (int n = 0; n < count; ++n) {
            auto* label = new QLabel(QStringLiteral("Label%1").arg(n), windows[i].get());
            label->move(8 + (n % 6) * 100, 8 + (n / 6) * 20);
        }
    }
    QuitAtFirstExpose quitter;
    app.installEventFilter(&quitter);
    windows[0]->show();
    return QApplication::exec();
}
