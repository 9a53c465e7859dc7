// window-gallery [FORM]: the agent as it starts, with one more of its windows shown (account,
// author, settings or addons), for looking at the windows on a platform the tests cannot see,
// such as Wine. Not a test: nothing is checked.
#include "Agent.h"
#include "ProcessSecrets.h"
#include "Shell.h"
#include "WindowFont.h"

#include <QApplication>
#include <map>

int main(int argc, char** argv) {
    chooseFontEngine();
    QApplication app(argc, argv);
    const std::map<QString, FormId> forms = {{QStringLiteral("account"), FormId::Account},
                                             {QStringLiteral("author"), FormId::Author},
                                             {QStringLiteral("settings"), FormId::Settings},
                                             {QStringLiteral("addons"), FormId::Addons}};
    const auto form = forms.find(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    QtMessageBoxes boxes;
    // The settings file and the environment as the agent reads them; no keyring.
    return runAgent(app, boxes,
                    settings::SettingsInput::fromProcess(
                        nullptr, settings::takeSecretVariable(settings::kPasswordVariable)),
                    [&](Shell& shell) {
                        if (form != forms.end())
                            shell.showForm(form->second);
                    });
}
