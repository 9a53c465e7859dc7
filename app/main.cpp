// kvilon-agent: the desktop agent of the Kvilon mail service.
#include "Agent.h"
#include "CommandError.h"
#include "CommandLine.h"
#include "PasswordKeyring.h"
#include "ProcessSecrets.h"
#include "ProgramEnd.h"
#include "SessionBus.h"
#include "TerminalOutput.h"
#include "WindowFont.h"
#ifdef KVILON_CONSOLE_COMPANION
#include "WindowProgram.h"
#endif

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

using namespace std::chrono_literals;

namespace {

// Ends the process with the code: at once while work the program stopped waiting for still runs
// on a thread of its own (ProgramEnd.h).
int finish(int code) {
    return endAtOnceIfWorkRuns(code);
}

int run(int argc, char** argv) {
#ifdef KVILON_CONSOLE_COMPANION
    // The windows are the window program's: it starts with the environment as it came, the
    // password digest's variable included.
    if (classifyArguments(argc, argv) != ArgumentKind::Options)
        return startWindowProgram();
#endif
    // Before anything reads the password digest: no core file and no debugger may see it.
    settings::makeProcessUndumpable();
    // Taken out of the environment before the application object exists: creating it may start
    // processes (a session bus of its own on some desktops), which would inherit the digest.
    const std::optional<QString> digest = settings::takeSecretVariable(settings::kPasswordVariable);
    const ArgumentKind arguments = classifyArguments(argc, argv);
    if (arguments == ArgumentKind::Options) {
        useCallersConsole();
        QCoreApplication app(argc, argv);
        // Storing and removing may wait for the user to answer the keyring's unlock prompt;
        // showing the settings asks as briefly as the feed request does.
        settings::DesktopKeyring patient(30s);
        settings::DesktopKeyring brief(kKeyringWait);
        return finish(runCommandLine(withoutToolkitArguments(app.arguments()),
                                     settings::SettingsInput::fromProcess(&brief, digest),
                                     patient));
    }
    if (!hasDisplay() && arguments != ArgumentKind::ToolkitWithDisplay) {
        printError(QStringLiteral("нет дисплея для окон (не заданы DISPLAY и WAYLAND_DISPLAY); "
                                  "без дисплея программу запускает xvfb-run -a kvilon-agent"));
        return 1;
    }
    // Asked before the windows exist: a bus that never answers would hold them back.
    const std::optional<QString> busNote = settings::leaveSilentSessionBus(1s);
    if (busNote)
        printError(*busNote);
    chooseFontEngine();
    // The login window's menu is the window's own, never a desktop's global menu bar; asking the
    // desktop for one would also wait on the session bus, for good when it never answers.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    // The toolkit has taken its own arguments (-session, -display, -style ...), those its
    // platform knows; the others of its kind are let go too. Anything left is not the program's.
    if (const QStringList left = withoutToolkitArguments(app.arguments()); left.size() > 1) {
        settings::DesktopKeyring unused(0ms);
        return runCommandLine(left, settings::SettingsInput::fromProcess(nullptr, std::nullopt),
                              unused);
    }
    QtMessageBoxes boxes;
    settings::DesktopKeyring keyring(kKeyringWait);
    return finish(runAgent(app, boxes, settings::SettingsInput::fromProcess(&keyring, digest)));
}

} // namespace

int main(int argc, char** argv) {
    // Whatever goes wrong ends with one line and exit code 1, never with an abort.
    try {
        return run(argc, argv);
    } catch (const ECommandError& failure) {
        printError(failure.message());
    } catch (const std::bad_alloc&) {
        printError(QStringLiteral("не хватило памяти"));
    } catch (const std::exception& failure) {
        // The library's own words, most likely English, only as a detail.
        printError(QStringLiteral("непредвиденная ошибка (%1)")
                       .arg(QString::fromLocal8Bit(failure.what())));
    } catch (...) {
        printError(QStringLiteral("непредвиденная ошибка"));
    }
    return finish(1);
}
