// The application shell: owns the five windows, shows and closes them, ends the program, and is
// the one place where a command's failure is caught and shown in the error box.
#pragma once

#include "MessageBoxes.h"
#include "Settings.h"
#include "WindowHost.h"

#include <QObject>
#include <functional>
#include <memory>
#include <set>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;

// KVILON_VERSION is the project's version, set in CMakeLists.txt.
inline const QString kApplicationTitle = QStringLiteral("Kvilon агент (" KVILON_VERSION ")");

// Makes a shown window the active one. The program asks the window manager, which activates it;
// where there is none (tests on Qt's offscreen platform), a stand-in makes it active directly.
using WindowActivator = std::function<void(QWidget& window)>;
void activateThroughWindowManager(QWidget& window);

// The message with every occurrence of the password digest (in either letter case) replaced by
// "********": no box shows the digest, whatever a failure's message holds.
QString withoutDigest(QString message, const Settings& settings);

class Shell final : public QObject, public WindowHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Shell)

public:
    // Creates the windows hidden, in the order login, account, author, settings, add-ons.
    Shell(const Settings& settings, MessageBoxes& boxes,
          WindowActivator activate = activateThroughWindowManager);
    // Destroys the windows in the reverse order of their creation.
    ~Shell() override;

    // Shows the main window and runs the message loop until the program ends; then hides every
    // window at once. Returns the exit code.
    int run();

    QWidget* form(FormId id) const;
    TForm1& form1() const { return *form1_; }
    TForm2& form2() const { return *form2_; }
    TForm3& form3() const { return *form3_; }
    TForm4& form4() const { return *form4_; }
    TForm5& form5() const { return *form5_; }

    void showForm(FormId form) override;
    void closeForm(QWidget* window) override;
    void endProgram() override;
    void simpleMessage(const QString& text) override;
    void runCommand(const std::function<void()>& command) override;
    void runEndCommand(const std::function<void()>& command) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runNow(const std::function<void()>& command);
    void showError(const QString& message);
    void hideAll();

    Settings settings_;
    MessageBoxes& boxes_;
    WindowActivator activate_;
    // Declared in creation order, so that they are destroyed in reverse.
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm4> form4_;
    std::unique_ptr<TForm5> form5_;
    // Set once the program has been asked to end: nothing held runs any more.
    bool ending_ = false;
    // Windows shown at least once, whose place is now the user's.
    std::set<QWidget*> placed_;
};
