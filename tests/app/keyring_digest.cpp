// Prints the password digest the desktop's keyring holds for a login, or "none": how the Windows
// test script reads what --set-password stored in the credential store.
//   keyring_digest LOGIN
#include "PasswordKeyring.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fputs("usage: keyring_digest LOGIN\n", stderr);
        return 2;
    }
    try {
        settings::DesktopKeyring keyring(10s);
        const std::optional<QString> digest = keyring.readDigest(app.arguments().at(1));
        std::printf("%s\n", digest ? qPrintable(*digest) : "none");
        return 0;
    } catch (const ECommandError& failure) {
        std::fprintf(stderr, "keyring_digest: %s\n", qPrintable(failure.message()));
        return 1;
    }
}
