// The add-ons window: its layout table and frame, the keys around Button1, and the digest
// command against a stand-in shell and a scripted digest page on 127.0.0.1.
#include "FakeHost.h"
#include "LayoutCheck.h"
#include "Unit5.h"
#include "WindowLook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

Q_DECLARE_METATYPE(ControlRow)

namespace {
const QColor kRed(255, 0, 0);
} // namespace

class TestUnit5 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    void layout_data() {
        QTest::addColumn<ControlRow>("row");
        const ControlRow rows[] = {
            {"Label1", "QLabel", {120, 32, 164, 24}, "Для дополнений", {19, true, false}, kRed},
            {"Edit1", "QLineEdit", {216, 160, 121, 21}, "", {}, {}},
            {"Edit2", "QLineEdit", {216, 200, 121, 21}, "", {}, {}},
            {"Button1", "QPushButton", {424, 200, 75, 25}, "Button1", {}, {}},
        };
        for (const ControlRow& row : rows)
            QTest::newRow(row.name) << row;
    }
    void layout() {
        QFETCH(ControlRow, row);
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        checkControl(&form, row);
    }

    void headingFitsItsLabel() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        const auto* heading = form.findChild<QLabel*>("Label1");
        const QFontMetrics metrics(heading->font());
        const QRect text = metrics.boundingRect(heading->text());
        QVERIFY2(text.width() <= heading->width(), qPrintable(QString::number(text.width())));
        QVERIFY2(metrics.height() <= heading->height(),
                 qPrintable(QString::number(metrics.height())));
    }

    void frame() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        QVERIFY(!form.isVisible());
        form.show();
        QApplication::processEvents();
        QCOMPARE(form.windowTitle(), QStringLiteral("Form5"));
        QCOMPARE(form.pos(), QPoint(597, 240));
        QCOMPARE(form.size(), QSize(655, 613)); // 663 x 640 with a classic sizeable frame
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QCOMPARE(form.palette().color(QPalette::Window), qApp->palette().color(QPalette::Button));
        QVERIFY(form.autoFillBackground());

        const auto* scroll = form.findChild<QScrollArea*>("scrollArea");
        QCOMPARE(scroll->widget()->size(), QSize(655, 613));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        form.resize(300, 200);
        QApplication::processEvents();
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
    }

    void tabOrderStartsAtButton1() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        QCOMPARE(tabStops(&form), (QStringList{"Button1", "Edit1", "Edit2"}));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.findChild<QWidget*>("Button1"));
    }

    // Without a digest page every press of Button1 fails, so a failure shows a press.
    void enterAndEscapeDoNotPressButton1_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::newRow("Enter in Edit1") << "Edit1" << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in Edit1") << "Edit1" << int(Qt::Key_Enter);
        QTest::newRow("Escape in Edit1") << "Edit1" << int(Qt::Key_Escape);
        QTest::newRow("Enter in Edit2") << "Edit2" << int(Qt::Key_Return);
        QTest::newRow("Escape on Button1") << "Button1" << int(Qt::Key_Escape);
    }
    void enterAndEscapeDoNotPressButton1() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* target = form.findChild<QWidget*>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY2(host.errors.isEmpty(), qPrintable(host.errors.join('|')));
        auto* button = form.findChild<QPushButton*>("Button1");
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        // Space on the focused button does press it.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(host.errors.size(), 1);
    }

    void noDigestPageIsAClearFailure() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        auto* edit1 = form.findChild<QLineEdit*>("Edit1");
        auto* edit2 = form.findChild<QLineEdit*>("Edit2");
        edit1->setText(QStringLiteral("abc"));
        edit2->setText(QStringLiteral("earlier"));
        form.findChild<QPushButton*>("Button1")->click();
        QCOMPARE(host.errors.size(), 1);
        QVERIFY2(host.errors.front().contains(QLatin1String("KVILON_DIGEST_URL")),
                 qPrintable(host.errors.front()));
        QVERIFY(host.errors.front().contains(QStringLiteral("не задан")));
        QCOMPARE(edit1->text(), QStringLiteral("abc"));
        QCOMPARE(edit2->text(), QStringLiteral("earlier"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void editFieldsHaveNoLengthLimit() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        const QString longText(100000, QLatin1Char('x'));
        for (const char* name : {"Edit1", "Edit2"}) {
            auto* edit = form.findChild<QLineEdit*>(name);
            edit->setText(longText);
            QCOMPARE(edit->text().size(), longText.size());
        }
    }
};

QTEST_MAIN(TestUnit5)
#include "tst_unit5.moc"
