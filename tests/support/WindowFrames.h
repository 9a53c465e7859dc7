// Each window's frame as it was laid out: caption, where it opens, its client area and whether
// its border is sizeable. The window tests check a shown window against its row, the shell's test
// every window it made.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>

struct WindowFrame {
    const char* name; // the window's object name
    QString title;
    QPoint position;
    QSize client; // the window's own size; a main window's is that of its central widget
    bool sizeable;
};

// The layouts give a sizeable window's size with its classic frame: 4 pixels a side and a
// 19-pixel caption on top of its client area.
inline constexpr QSize kClassicSizeableFrame{8, 27};

inline const WindowFrame kWindowFrames[] = {
    {"Form1", QStringLiteral("Kvilon агент (1.0)"), {360, 420}, {654, 161}, false},
    {"Form2",
     QStringLiteral("Kvilon агент (1.0)"),
     {539, 348},
     QSize(663, 418) - kClassicSizeableFrame,
     true},
    {"Form3", QStringLiteral("Автор"), {232, 459}, QSize(705, 440) - kClassicSizeableFrame, true},
    {"Form4",
     QStringLiteral("Настройка"),
     {806, 398},
     QSize(196, 231) - kClassicSizeableFrame,
     true},
    {"Form5", QStringLiteral("Form5"), {597, 240}, QSize(663, 640) - kClassicSizeableFrame, true},
};

// Checks a window against the row of its object name: caption, position, client area, and its
// border's buttons and sizes (a sizeable window can be minimised, maximised and resized; a fixed
// one only closed). QCOMPARE returns from this function on failure, so the caller checks
// QTest::currentTestFailed().
inline void checkFrame(const QWidget& window) {
    const WindowFrame* frame = nullptr;
    for (const WindowFrame& row : kWindowFrames)
        if (window.objectName() == QLatin1String(row.name))
            frame = &row;
    QVERIFY2(frame, qPrintable("no frame for " + window.objectName()));
    QCOMPARE(window.windowTitle(), frame->title);
    QCOMPARE(window.pos(), frame->position);
    const auto* main = qobject_cast<const QMainWindow*>(&window);
    QCOMPARE(main ? main->centralWidget()->size() : window.size(), frame->client);
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), frame->sizeable);
    QCOMPARE(bool(flags & Qt::WindowMaximizeButtonHint), frame->sizeable);
    QCOMPARE(window.minimumSize() != window.maximumSize(), frame->sizeable);
}
