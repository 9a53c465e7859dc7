// The keys a desktop user knows: Enter and Space click the focused push button in every window;
// F10 opens the login window's menu, as Alt reaches it.
#include "BrowserRecorder.h"
#include "FakeHost.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "WindowLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {

// One window of each kind, with what it needs, against a stand-in shell.
struct Windows {
    FakeHost host;
    Settings settings;
    web::TIdHTTP feedClient;
    TForm1 form1{host, settings};
    TForm2 form2{host, settings, feedClient};
    TForm3 form3{host};
    TForm4 form4{host};
    TForm5 form5{host, settings};

    QWidget* form(int number) {
        QWidget* forms[] = {&form1, &form2, &form3, &form4, &form5};
        return forms[number - 1];
    }
};

// Shows the window, makes it active and gives the named control the focus.
QWidget* focusOn(QWidget* window, const QString& name) {
    window->show();
    QApplication::setActiveWindow(window);
    auto* control = window->findChild<QWidget*>(name);
    if (!control)
        return nullptr;
    control->setFocus(Qt::TabFocusReason);
    return control->hasFocus() ? control : nullptr;
}

} // namespace

// Receives the addresses that would have gone to the default browser.
class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(applyWindowLook(*qApp));
        browser_ = std::make_unique<BrowserRecorder>();
    }
    void cleanupTestCase() { browser_.reset(); }

    // Every push button whose command stays on this machine (the feed command would go out).
    void keyClicksTheFocusedButton_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        const struct {
            int form;
            const char* button;
        } buttons[] = {{1, "BitBtn1"}, {1, "Button1"}, {2, "Button1"}, {2, "Button2"},
                       {2, "Button4"}, {3, "Button1"}, {4, "Button1"}, {5, "Button1"}};
        const struct {
            const char* name;
            Qt::Key key;
        } keys[] = {
            {"Enter", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
        for (const auto& button : buttons)
            for (const auto& key : keys)
                QTest::addRow("Form%d.%s, %s", button.form, button.button, key.name)
                    << button.form << QString::fromLatin1(button.button) << int(key.key);
    }
    void keyClicksTheFocusedButton() {
        QFETCH(int, form);
        QFETCH(QString, button);
        QFETCH(int, key);
        Windows windows;
        QWidget* window = windows.form(form);
        auto* focused = qobject_cast<QPushButton*>(focusOn(window, button));
        QVERIFY(focused);
        QSignalSpy clicks(focused, &QPushButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(clicks.size(), 1);
    }

    // Enter in a field clicks no button; a held-down Enter clicks once.
    void enterElsewhereClicksNothing() {
        Windows windows;
        QWidget* edit = focusOn(&windows.form1, QStringLiteral("Edit1"));
        QVERIFY(edit);
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (QPushButton* button : windows.form1.findChildren<QPushButton*>())
            spies << std::make_shared<QSignalSpy>(button, &QPushButton::clicked);
        QTest::keyClick(edit, Qt::Key_Return);
        for (const auto& spy : spies)
            QCOMPARE(spy->size(), 0);

        auto* button = qobject_cast<QPushButton*>(focusOn(&windows.form1, "Button1"));
        QVERIFY(button);
        QSignalSpy clicks(button, &QPushButton::clicked);
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &first);
        QApplication::sendEvent(button, &repeated);
        QCOMPARE(clicks.size(), 1);
    }

    void f10OpensTheMenu() {
        Windows windows;
        QVERIFY(focusOn(&windows.form1, QStringLiteral("Edit1")));
        auto* list = windows.form1.findChild<QMenu*>("N1");
        QVERIFY(!list->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(windows.form1.findChild<QMenuBar*>("MainMenu1")->activeAction(),
                 list->menuAction());
        // The list works from the keyboard: Down to "Настройка", Enter runs it.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(windows.host.shown, QList<FormId>{FormId::Settings});
    }

private:
    std::unique_ptr<BrowserRecorder> browser_; // the link and the home page open nothing
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
