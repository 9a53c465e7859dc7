// The real boxes, on QMessageBox.
#include "MessageBoxes.h"

#include "OffTaskbar.h"
#include "Restore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

namespace {

// Room a window manager's caption takes beside the title: the icon and three caption buttons,
// with margins, taken generously.
constexpr int kCaptionRoom = 120;

// The boxes' own button text, whatever a translation of Qt's standard buttons says.
const char* const kOk = "OK";
const char* const kStopIconName = "Ошибка";

// A box holds every other window of the program until it is answered, and has no taskbar entry:
// minimised, nothing would lead back to it. So it comes back at once, on top and active.
class StaysShown final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* box = static_cast<QWidget*>(watched);
            if (box->windowState() & Qt::WindowMinimized)
                // After the window manager has finished minimising it.
                QMetaObject::invokeMethod(
                    box,
                    [box] {
                        if (!box->isVisible())
                            return;
                        bringBackFromMinimised(*box);
                        box->raise();
                        box->activateWindow();
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }
};

void showBox(QMessageBox::Icon icon, const QString& title, const QString& text, bool offTaskbar) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QString::fromLatin1(kOk));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // QMessageBox sizes itself to its text and buttons alone; a short text would cut the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(minimumBoxWidth(title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    // A screen reader names the stop icon too; Qt leaves its picture without a name.
    if (icon == QMessageBox::Critical)
        if (auto* picture = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
            picture->setAccessibleName(QString::fromUtf8(kStopIconName));
    if (offTaskbar)
        keepBoxOffTaskbar(&box, QApplication::activeWindow());
    StaysShown staysShown;
    box.installEventFilter(&staysShown);
    box.exec();
}

} // namespace

int minimumBoxWidth(const QString& title) {
    // Window managers draw captions in a bold face of about 10 points or more.
    QFont captionFont = QApplication::font();
    captionFont.setPointSizeF(std::max(captionFont.pointSizeF(), 10.0));
    captionFont.setBold(true);
    return QFontMetrics(captionFont).horizontalAdvance(title) + kCaptionRoom;
}

void QtMessageBoxes::simple(const QString& title, const QString& text) {
    showBox(QMessageBox::NoIcon, title, text, true);
}

void QtMessageBoxes::error(const QString& title, const QString& text) {
    showBox(QMessageBox::Critical, title, text, true);
}

void QtMessageBoxes::startupFailure(const QString& text) {
    // The program's only window at that point: it keeps its own taskbar entry.
    showBox(QMessageBox::Critical, QStringLiteral("Application Error"), text, false);
}
