// What a screen reader is told, through Qt's accessibility interface: every control a person can
// reach (every focusable control, the link, the pictures) of the five windows, with its role and
// name, and every window as a window.
#include "BrowserRecorder.h"
#include "OffscreenActivation.h"
#include "RecordingBoxes.h"
#include "Shell.h"
#include "WindowLook.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>
#include <QUrl>

Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// What one control should report. The texts are plain char literals in UTF-8, hence the fromUtf8
// when they are compared; object names are ASCII and are read as Latin-1.
struct Row {
    FormId form;
    const char* control; // object name; nullptr for the window itself
    QAccessible::Role role;
    const char* name;
    const char* description = nullptr; // nullptr: not checked
};

// Both table tests read these rows, so a new named control that takes the Tab key needs a row
// here, and a renamed one needs its row changed. Object names repeat between windows ("Button1" is
// in all five), so a row is identified by form and control together.
const Row kRows[] = {
    // The two windows share their caption; a screen reader tells them apart by their names.
    {FormId::Login, nullptr, QAccessible::Window, "Kvilon агент (1.0) — вход"},
    {FormId::Login, "Edit1", QAccessible::EditableText, "Логин"},
    {FormId::Login, "BitBtn1", QAccessible::Button, "Вход"},
    {FormId::Login, "Edit2", QAccessible::EditableText, "Пароль"},
    {FormId::Login, "Button1", QAccessible::Button, "Открыть окно аккаунта"},
    {FormId::Login, "StaticText2", QAccessible::Link, "Регистрация на kvilon"},
    {FormId::Login, "fon", QAccessible::Graphic, "Баннер Kvilon",
     "Логотип Kvilon; слова «Логин» и «Пароль» перед полями ввода"},
    {FormId::Account, nullptr, QAccessible::Window, "Kvilon агент (1.0) — аккаунт"},
    {FormId::Account, "fon", QAccessible::Graphic, "Баннер Kvilon", "Логотип Kvilon"},
    {FormId::Account, "Button1", QAccessible::Button, "В аккаунт"},
    {FormId::Account, "Button2", QAccessible::Button, "Настройки"},
    {FormId::Account, "Memo1", QAccessible::EditableText, "Лента агента"},
    {FormId::Account, "Button3", QAccessible::Button, "XML"},
    {FormId::Account, "Button4", QAccessible::Button, "Выход"},
    {FormId::Author, nullptr, QAccessible::Window, "Автор"},
    {FormId::Author, "Button1", QAccessible::Button, "Вернуться на главную"},
    {FormId::Settings, nullptr, QAccessible::Window, "Настройка"},
    {FormId::Settings, "Edit1", QAccessible::EditableText, "Обавлять каждые, мин."},
    {FormId::Settings, "RadioButton1", QAccessible::RadioButton, "Вкл"},
    {FormId::Settings, "RadioButton2", QAccessible::RadioButton, "Выкл"},
    {FormId::Settings, "CheckBox1", QAccessible::CheckBox, "Авто запуск"},
    {FormId::Settings, "Button1", QAccessible::Button, "ок"},
    {FormId::Addons, nullptr, QAccessible::Window, "Для дополнений"},
    {FormId::Addons, "Button1", QAccessible::Button, "Вычислить MD5-дайджест"},
    {FormId::Addons, "Edit1", QAccessible::EditableText, "Текст для MD5-дайджеста"},
    {FormId::Addons, "Edit2", QAccessible::EditableText, "MD5-дайджест текста"},
};

// Gives a null pointer when the window has no child of that name, so the caller checks the result
// before using it.
QWidget* control(Shell& shell, const Row& row) {
    QWidget* window = shell.form(row.form);
    return row.control ? window->findChild<QWidget*>(QString::fromLatin1(row.control)) : window;
}

} // namespace

// The table is checked in both directions: rolesAndNames goes from each row to the window and
// fails when a listed control is gone or reports something else, while the next test goes from the
// windows back to the rows and fails when a named control was added without one. The link's test
// then covers what a role and a name cannot show, that the action works.
class TestAccessible : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so every window they build already has the program's look.
    void initTestCase() { applyWindowLook(*qApp); }

    // Passes only the row's index, an int, so Row itself need not be a type the test library can
    // store. The form's number in the tag keeps rows apart: "Edit1" alone would name three of
    // them.
    void rolesAndNames_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kRows)); ++i)
            QTest::addRow("%s %s", qPrintable(QString::number(int(kRows[i].form))),
                          kRows[i].control ? kRows[i].control : "window")
                << i;
    }
    // Each row gets a shell of its own, so no window state carries over from one row to the next.
    void rolesAndNames() {
        QFETCH(int, index);
        const Row& row = kRows[index];
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        shell.showForm(row.form); // as a screen reader meets it: shown, its pictures loaded
        QWidget* widget = control(shell, row);
        QVERIFY(widget);
        // Qt keeps and owns this interface; the test must not delete it.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QCOMPARE(face->role(), row.role);
        QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(row.name));
        if (row.description)
            QCOMPARE(face->text(QAccessible::Description), QString::fromUtf8(row.description));
    }

    // No focusable control is left out of the table above, so none is left without a name.
    void everyFocusableControlIsInTheTable() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        // The windows are built but not shown: focus policies, object names and accessible names
        // can be read from hidden widgets too.
        for (FormId id :
             {FormId::Login, FormId::Account, FormId::Author, FormId::Settings, FormId::Addons}) {
            for (QWidget* child : shell.form(id)->findChildren<QWidget*>()) {
                // Tests the Tab bit alone: StrongFocus and WheelFocus contain it and are kept,
                // while NoFocus and ClickFocus lack it and are skipped. Children whose names start
                // with "qt_" are parts that Qt creates inside its own widgets.
                if (!(child->focusPolicy() & Qt::TabFocus) || child->isWindow() ||
                    child->objectName().startsWith(QLatin1String("qt_")) ||
                    qobject_cast<QWidget*>(child->parent()) == nullptr)
                    continue;
                // Rows are matched by object name, so a child without one has nothing to be looked
                // up by.
                if (child->objectName().isEmpty() || child->inherits("QScrollBar"))
                    continue;
                // The form is compared as well as the name, or the "Button1" of one window would
                // pass for that of another. Rows for a window itself have no control and never
                // match.
                bool listed = false;
                for (const Row& row : kRows)
                    listed = listed || (row.form == id && row.control &&
                                        child->objectName() == QLatin1String(row.control));
                // The message gives window and control joined by a dot, since the loop alone would
                // not tell which child failed; the first failure ends the test.
                QVERIFY2(listed,
                         qPrintable(shell.form(id)->objectName() + "." + child->objectName()));
                // Only asks for some name; the exact wording is compared in rolesAndNames.
                QVERIFY(!QAccessible::queryAccessibleInterface(child)
                             ->text(QAccessible::Name)
                             .isEmpty());
            }
        }
    }

    // A screen reader follows the link with its "press" action: the registration page opens.
    void theLinkCanBeFollowed() {
        // Created before the link is pressed, because the address is read from it at the end.
        BrowserRecorder recorder;
        RecordingBoxes boxes;
        Settings settings;
        // The address expected below begins with this base, so the two must be changed together.
        settings.serviceBaseAddress = QStringLiteral("http://kvilon.example");
        Shell shell(settings, boxes, activateWithoutWindowManager);
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(
            shell.form(FormId::Login)->findChild<QWidget*>(QStringLiteral("StaticText2")));
        QAccessibleActionInterface* actions = link->actionInterface();
        QVERIFY(actions);
        // Checked before the action is run, so that a link which does not offer it fails here and
        // not later as a missing address.
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Comparing the whole list also checks the count: an empty list fails, and so does the
        // same page opened twice.
        QCOMPARE(recorder.urls,
                 QList<QUrl>{QUrl("http://kvilon.example/index.php?cf=reg-newr&ref=k3vo")});
    }
};

// Creates the QApplication that the widgets and qApp in initTestCase depend on, then runs the
// slots.
QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
