// Start-up: the look, the settings, the window set and the message loop.
#pragma once

#include "MessageBoxes.h"
#include "SettingsSources.h"
#include "Shell.h"

#include <chrono>
#include <functional>

class QApplication;
class QIcon;

// How long the keyring is waited for where the digest is needed: by the first feed request, and
// by --show-settings.
inline constexpr std::chrono::milliseconds kKeyringWait = std::chrono::seconds(5);

// Runs the program; returns its exit code (0 after a normal end, 1 when start-up failed).
// onStarted, when given, is called with the shell once the windows exist (tests drive it);
// activate is how the shell makes a shown window the active one.
int runAgent(QApplication& app, MessageBoxes& boxes, const settings::SettingsInput& input,
             const std::function<void(Shell&)>& onStarted = {},
             const WindowActivator& activate = activateThroughWindowManager);

// The text of the start-up failure box for a failure of the given kind.
QString startupFailureText(const char* kind, const QString& message);

// The program's icon for the windows' captions and the taskbar entry.
QIcon programIcon();

// True when there is a display to show windows on (or Qt is told which platform to use).
bool hasDisplay();
// Readies the start-up failure box, shown before the windows' look is applied: on Windows it gets
// that look, as the default face there is a serif one; elsewhere the desktop's own look stays.
void prepareStartupFailureBox(QApplication& app);
