// window-gallery [FORM]: the agent as it starts, with one more of its windows shown (account,
// author, settings or addons), for looking at the windows on a platform the tests cannot see,
// such as Wine. Not a test: nothing is checked.
#include "Agent.h"
#include "Shell.h"

#include <QApplication>
#include <map>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::map<QString, FormId> forms = {{QStringLiteral("account"), FormId::Account},
                                             {QStringLiteral("author"), FormId::Author},
                                             {QStringLiteral("settings"), FormId::Settings},
                                             {QStringLiteral("addons"), FormId::Addons}};
    const auto form = forms.find(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    QtMessageBoxes boxes;
    return runAgent(
        app, boxes,
        [](const char* name) -> std::optional<QByteArray> {
            if (!qEnvironmentVariableIsSet(name))
                return std::nullopt;
            return qEnvironmentVariable(name).toUtf8();
        },
        [&](Shell& shell) {
            if (form != forms.end())
                shell.showForm(form->second);
        });
}
