// Telling the toolkit's arguments from the program's.
#include "ToolkitArguments.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The arguments the window toolkit takes out itself when the application object is made, each
// with whether a value follows it ("-style NAME" or "-style=NAME"). Written with one dash or two.
struct ToolkitArgument {
    const char* name;
    bool takesValue;
    bool namesDisplay;
};
const ToolkitArgument kToolkitArguments[] = {
    {"session", true, false},
    {"name", true, false},
    {"display", true, true},
    {"platform", true, true},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"style", true, false},
    {"stylesheet", true, false},
    {"qwindowgeometry", true, false},
    {"geometry", true, false},
    {"qwindowtitle", true, false},
    {"title", true, false},
    {"qwindowicon", true, false},
    {"icon", true, false},
    {"visual", true, false},
    {"qmljsdebugger", true, false},
    {"reverse", false, false},
    {"widgetcount", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
    {"sync", false, false},
    {"testability", false, false},
};

// The name of an option without its dashes and "=value".
std::string_view optionName(std::string_view argument) {
    argument.remove_prefix(argument.starts_with("--") ? 2 : argument.starts_with('-') ? 1 : 0);
    return argument.substr(0, argument.find('='));
}

// The toolkit's argument at `at`: how many arguments it spans (its value included), 0 when it is
// none of the toolkit's; `namesDisplay` is set for one that names the display.
int toolkitArgumentLength(const QStringList& arguments, qsizetype at, bool& namesDisplay) {
    const std::string argument = arguments.at(at).toStdString();
    if (!argument.starts_with('-'))
        return 0;
    for (const ToolkitArgument& toolkit : kToolkitArguments) {
        if (optionName(argument) != toolkit.name)
            continue;
        const bool hasValue = argument.find('=') != std::string::npos;
        if (hasValue != toolkit.takesValue && (hasValue || at + 1 >= arguments.size()))
            return 0;
        namesDisplay = namesDisplay || toolkit.namesDisplay;
        return toolkit.takesValue && !hasValue ? 2 : 1;
    }
    return 0;
}

} // namespace

ArgumentKind classifyArguments(int argc, const char* const* argv,
                               std::span<const char* const> ownOptions) {
    if (argc <= 1)
        return ArgumentKind::None;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    for (const QString& argument : arguments.sliced(1))
        for (const char* own : ownOptions)
            if (argument.startsWith(QLatin1Char('-')) && optionName(argument.toStdString()) == own)
                return ArgumentKind::Options;
    bool namesDisplay = false;
    for (qsizetype i = 1; i < arguments.size();) {
        const int length = toolkitArgumentLength(arguments, i, namesDisplay);
        if (length == 0)
            return ArgumentKind::Options;
        i += length;
    }
    return namesDisplay ? ArgumentKind::ToolkitWithDisplay : ArgumentKind::Toolkit;
}

QStringList withoutToolkitArguments(const QStringList& arguments) {
    QStringList kept = arguments.mid(0, 1);
    bool namesDisplay = false;
    for (qsizetype i = 1; i < arguments.size();) {
        const int length = toolkitArgumentLength(arguments, i, namesDisplay);
        if (length == 0)
            kept << arguments.at(i);
        i += std::max(length, 1);
    }
    return kept;
}

bool environmentNamesDisplay() {
#ifdef _WIN32
    return true;
#else
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
#endif
}
