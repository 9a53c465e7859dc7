// The windows on a scaled screen (run with QT_SCALE_FACTOR=2 or 1.5): every text in a scalable face
// that fits its control, and pictures drawn for the screen's pixels. The decision itself is a
// table.
#include "Agent.h"
#include "OffscreenActivation.h"
#include "RecordingBoxes.h"
#include "Shell.h"
#include "WindowLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

const FormId kForms[] = {FormId::Login, FormId::Account, FormId::Author, FormId::Settings,
                         FormId::Addons};

QString textOf(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

// Where a control draws its text: a button's contents as its style lays them out (inside the
// bevel, or beside the indicator), a label's contents rectangle.
QRect textRoom(const QWidget* control) {
    // The style works from an option rather than from the live widget, so the button's geometry,
    // state and text are copied into it first. A control that is no button, such as a label,
    // leaves early with its contents rectangle.
    auto* button = qobject_cast<const QAbstractButton*>(control);
    if (!button)
        return control->contentsRect();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle::SubElement contents =
        qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
        : qobject_cast<const QCheckBox*>(button)  ? QStyle::SE_CheckBoxContents
                                                  : QStyle::SE_PushButtonContents;
    return button->style()->subElementRect(contents, &option, button);
}

// The pixels a text covers, from where it starts; fractional, as a scaled screen draws it.
QSizeF textExtent(const QWidget* control, const QRect& room, const QString& text) {
    // A wrapping label is measured inside the room's width, so its text grows downwards and an
    // overflow shows in the height. Other text is taken as one line: the right edge of its ink
    // counted from the drawing origin, so ink starting at 2 and 50 wide needs 52, and the full
    // line height whatever letters it has.
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label && label->wordWrap())
        return control->fontMetrics()
            .boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
            .size();
    const QFontMetricsF metrics(control->font());
    return {metrics.boundingRect(text).right(), metrics.height()};
}

} // namespace

// The display scale is fixed when the process starts, so one run covers one factor. The window
// tests each build their own Shell and share nothing but the application's fonts, set in
// initTestCase.
class TestScaledLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A failure here skips all the other tests: at ratio 1 they would examine the unscaled
        // look. Both 1.5 and 2 pass the limit.
        QVERIFY2(QGuiApplication::primaryScreen()->devicePixelRatio() > 1.2,
                 "run with QT_SCALE_FACTOR=2 or 1.5");
        QVERIFY(!applyWindowLook(*qApp)); // the bitmap face is not loaded at all
    }

    void whenTheScalableFaceIsUsed_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("scalable");
        // The ratio and the DPI count separately: either one above normal asks for the scalable
        // face. The last row sets the tolerance, as 96.2 must still count as 96.
        QTest::newRow("ratio 1 at 96 DPI") << 1.0 << 96.0 << false;
        QTest::newRow("ratio 2 (200 %)") << 2.0 << 96.0 << true;
        QTest::newRow("ratio 1.5 (150 %)") << 1.5 << 96.0 << true;
        QTest::newRow("ratio 1.25") << 1.25 << 96.0 << true;
        QTest::newRow("Xft.dpi 144 without scaling") << 1.0 << 144.0 << true;
        QTest::newRow("Xft.dpi 192 without scaling") << 1.0 << 192.0 << true;
        QTest::newRow("a DPI rounded from 96") << 1.0 << 96.2 << false;
    }
    void whenTheScalableFaceIsUsed() {
        QFETCH(double, ratio);
        QFETCH(double, dpi);
        QFETCH(bool, scalable);
        QCOMPARE(needsScalableFont(ratio, dpi), scalable);
    }

    // Every control of every window, the menu and the box included.
    void everyTextIsInAScalableFace_data() {
        QTest::addColumn<int>("form");
        // The id travels as an int and is cast back by the test; the row name adds 1, so id 0 is
        // reported as "form 1".
        for (FormId id : kForms)
            QTest::newRow(qPrintable(QStringLiteral("form %1").arg(int(id) + 1))) << int(id);
    }
    void everyTextIsInAScalableFace() {
        QFETCH(int, form);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* window = shell.form(FormId(form));
        // findChildren goes down through all levels but leaves out the window itself, which is why
        // it is appended.
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets << window;
        for (const QWidget* widget : std::as_const(widgets)) {
            // QFontInfo tells which face was really matched, while the widget's font only tells
            // which one was asked for. A missing font file would otherwise go unnoticed.
            const QFontInfo face(widget->font());
            const QByteArray where = widget->objectName().toUtf8() + ": " + face.family().toUtf8();
            QVERIFY2(face.family() == QLatin1String("Liberation Sans") ||
                         face.family() == QLatin1String("Arimo"),
                     where.constData());
            QVERIFY2(QFontDatabase::isSmoothlyScalable(face.family(), face.styleName()),
                     where.constData());
        }
    }

    void eachTextFitsItsControl_data() { everyTextIsInAScalableFace_data(); }
    void eachTextFitsItsControl() {
        QFETCH(int, form);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* window = shell.form(FormId(form));
        // Showing the window settles its layout, so the rectangles measured below are the final
        // ones.
        window->show();
        int checked = 0;
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            const QString text = textOf(control);
            // Pictures and containers have no text, and a control hidden inside the window takes
            // up no room there, so neither is measured.
            if (text.isEmpty() || !control->isVisibleTo(window))
                continue;
            const QRect room = textRoom(control);
            const QSizeF needed = textExtent(control, room, text);
            const QByteArray where =
                control->objectName().toUtf8() + ": needs " + QByteArray::number(needed.width()) +
                " x " + QByteArray::number(needed.height()) + " in " +
                QByteArray::number(room.width()) + " x " + QByteArray::number(room.height());
            // Fractions are kept in the comparison: a text 52.4 wide does not fit a room of 52.
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     where.constData());
            ++checked;
        }
        // Without this a window whose texts were all skipped would pass with nothing measured.
        QVERIFY(checked > 0);
    }

    void theMenuAndTheBoxAreInAScalableFace() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        const auto* menu = shell.form(FormId::Login)->findChild<QMenu*>("N1");
        QCOMPARE(QFontInfo(menu->font()).family(), QStringLiteral("Liberation Sans"));
        // The font registered for the class name is read, so no message box has to be opened.
        QCOMPARE(QFontInfo(QApplication::font("QMessageBox")).family(),
                 QStringLiteral("Liberation Sans"));
    }

    // The banners are scaled smoothly to the screen's pixels instead of pixel for pixel.
    void bannersAreDrawnForTheScreen() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        for (FormId id : {FormId::Login, FormId::Account}) {
            shell.showForm(id);
            const auto* banner = shell.form(id)->findChild<QLabel*>("fon");
            const QPixmap picture = banner->pixmap();
            const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
            QCOMPARE(picture.devicePixelRatio(), ratio);
            // The expected size is in device pixels: 3030 x 320 at ratio 2, and 2273 x 240 at 1.5,
            // where QSize rounds 2272.5 up. With the ratio set on the pixmap, it still takes up
            // about 1515 x 160 on the form.
            QCOMPARE(picture.size(), QSize(1515, 160) * ratio);
        }
    }

    void theIconHasTheLargerSizes() {
        const QIcon icon = programIcon();
        // Each size is looked for by itself, so adding further sizes to the icon does not break
        // the test.
        QVERIFY(icon.availableSizes().contains(QSize(64, 64)));
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    }
};

QTEST_MAIN(TestScaledLook)
#include "tst_scaledlook.moc"
