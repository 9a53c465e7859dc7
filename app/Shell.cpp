// Window operations, program end and failure reporting.
#include "Shell.h"

#include "CommandError.h"
#include "Cp1251.h"
#include "FullStop.h"
#include "HeldInput.h"
#include "KeyringDigest.h"
#include "OffTaskbar.h"
#include "OffThreadWait.h"
#include "Placement.h"
#include "Restore.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>

namespace {

QString messageOf(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const ECommandError*>(&failure))
        return own->message();
    // Everything else, the web client's failures among them, carries single-byte text.
    return text::cp1251::decode(failure.what());
}

// Remembers the active window and its focus, and gives both back when a box has closed.
class ActiveWindowKeeper {
public:
    explicit ActiveWindowKeeper(const WindowActivator& activate)
        : activate_(activate), window_(QApplication::activeWindow()),
          focus_(QApplication::focusWidget()) {}
    ~ActiveWindowKeeper() {
        if (!window_ || !window_->isVisible())
            return;
        activate_(*window_);
        if (focus_ && focus_->window() == window_)
            focus_->setFocus(Qt::OtherFocusReason);
    }

private:
    const WindowActivator& activate_;
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

} // namespace

void activateThroughWindowManager(QWidget& window) {
    window.activateWindow();
}

Shell::Shell(const Settings& settings, MessageBoxes& boxes, WindowActivator activate)
    : settings_(settings), boxes_(boxes), activate_(std::move(activate)) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    form1_ = std::make_unique<TForm1>(*this, settings_);
    form2_ = std::make_unique<TForm2>(*this, settings_, form1_->feedClient());
    form3_ = std::make_unique<TForm3>(*this);
    form4_ = std::make_unique<TForm4>(*this);
    form5_ = std::make_unique<TForm5>(*this, settings_);
    form1_->installEventFilter(this);
    // Closing the main window ends the program, also while a command waits.
    heldinput::markEndControl(form1_.get());
    // The session ends: the program agrees at once and ends without a question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { endProgram(); });
    // The login window's entry is the program's one entry on the taskbar.
    for (QWidget* window : {form(FormId::Account), form(FormId::Author), form(FormId::Settings),
                            form(FormId::Addons)})
        keepOffTaskbar(window);
}

Shell::~Shell() {
    // Held commands refer to this shell.
    heldinput::drop();
    hideAll();
    form5_.reset();
    form4_.reset();
    form3_.reset();
    form2_.reset();
    form1_.reset();
}

int Shell::run() {
    showForm(FormId::Login);
    const int code = QApplication::exec();
    hideAll();
    return code;
}

QWidget* Shell::form(FormId id) const {
    switch (id) {
    case FormId::Login:
        return form1_.get();
    case FormId::Account:
        return form2_.get();
    case FormId::Author:
        return form3_.get();
    case FormId::Settings:
        return form4_.get();
    case FormId::Addons:
        return form5_.get();
    }
    return nullptr;
}

void Shell::showForm(FormId id) {
    QWidget* window = form(id);
    // Only the first show places a window; after that it opens where the user left it.
    if (placed_.insert(window).second)
        placeForFirstShow(window);
    window->show();
    bringBackFromMinimised(*window);
    window->raise();
    activate_(*window);
}

void Shell::closeForm(QWidget* window) {
    if (window == form1_.get())
        endProgram();
    else
        window->hide();
}

void Shell::endProgram() {
    // Asked during a wait, the end is taken at once: the call under way is given up, and what it
    // would have shown has no window left to show it in; input held meanwhile goes unhandled.
    ending_ = true;
    heldinput::drop();
    giveUpWaiting();
    // Posted, so that the command that asked runs to its end before the loop stops. exit(), not
    // quit(): quit() first asks every window to close, and the main window's close is this.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void Shell::simpleMessage(const QString& text) {
    ActiveWindowKeeper keeper(activate_);
    boxes_.simple(kApplicationTitle, text);
}

void Shell::runCommand(const std::function<void()>& command) {
    if (ending_)
        return;
    // While a command waits for a request, the user's input is held; a command asked for
    // meanwhile by other means (a menu item, an assistive technology's "press", a synthetic
    // click) is held with it and runs in its place, once the waiting command is over.
    if (isWaitingOffThread()) {
        heldinput::holdCommand([this, command] { runCommand(command); });
        return;
    }
    {
        // Held input stays held until the command and its box are over.
        const heldinput::Pause pause;
        runNow(command);
    }
    heldinput::replay();
}

void Shell::runEndCommand(const std::function<void()>& command) {
    // Ending needs no wait of its own: it runs at once, and gives up any wait under way.
    if (isWaitingOffThread() && !ending_)
        runNow(command);
    else
        runCommand(command);
}

void Shell::runNow(const std::function<void()>& command) {
    try {
        command();
    } catch (const EAbort&) {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    } catch (const std::exception& failure) {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        showError(messageOf(failure));
    }
}

void Shell::showError(const QString& message) {
    ActiveWindowKeeper keeper(activate_);
    boxes_.error(kApplicationTitle, withFullStop(withoutDigest(message, settings_)));
}

QString withoutDigest(QString message, const Settings& settings) {
    // A server may echo the request line, feed address and all, in its status line.
    QString digest = settings.passwordDigest;
    if (digest.isEmpty() && settings.keyringDigest)
        digest = settings.keyringDigest->peek();
    if (!digest.isEmpty())
        message.replace(digest, QStringLiteral("********"), Qt::CaseInsensitive);
    return message;
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    // Closing the main window (close button, Alt+F4, the window manager) ends the program; the
    // window stays until the end hides every window at once.
    if (watched == form1_.get() && event->type() == QEvent::Close) {
        event->ignore();
        endProgram();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Shell::hideAll() {
    for (QWidget* window : {form(FormId::Addons), form(FormId::Settings), form(FormId::Author),
                            form(FormId::Account), form(FormId::Login)})
        if (window)
            window->hide();
}
