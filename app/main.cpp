// kvilon-agent: the desktop agent of the Kvilon mail service.
#include "Agent.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("kvilon-agent: no display to show windows on (DISPLAY and WAYLAND_DISPLAY are "
                   "unset); to run it without one: xvfb-run -a kvilon-agent\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QtMessageBoxes boxes;
    return runAgent(app, boxes, [](const char* name) -> std::optional<QByteArray> {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    });
}
