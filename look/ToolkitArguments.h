// The arguments the window toolkit takes itself (-session ID, -style NAME, -display ...), told
// apart from a program's own options, and whether the environment gives the toolkit a display;
// the agent and the set-up tool both start this way.
#pragma once

#include <QStringList>

#include <span>

// What the arguments after the program's name ask for.
enum class ArgumentKind {
    None,               // nothing: the windows
    Options,            // one of the program's options, or an argument nobody takes
    Toolkit,            // only the arguments the window toolkit takes itself (-session ID, -style
                        // NAME ...), as a session manager restarts a program: the windows
    ToolkitWithDisplay, // the same, naming the display or platform to show them on
};
// `ownOptions` are the program's option names without dashes ("h", "help" ...): any of them
// makes it Options, even beside the toolkit's arguments.
ArgumentKind classifyArguments(int argc, const char* const* argv,
                               std::span<const char* const> ownOptions);
// The arguments without the toolkit's (with their values): the options have no use for them.
QStringList withoutToolkitArguments(const QStringList& arguments);

// Whether the environment names a display to show windows on: that of an X11 or Wayland session,
// or a Qt platform chosen by hand. Windows always has one.
bool environmentNamesDisplay();
