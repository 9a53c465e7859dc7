// The four settings of the program, read once at start-up and never changed afterwards.
#pragma once

#include <QString>
#include <memory>

class KeyringDigest;

struct Settings {
    QString serviceBaseAddress = QStringLiteral("http://www.kvilon.ru"); // scheme and host, no "/"
    QString accountLogin;                                                // sent as blogin
    QString passwordDigest; // 32 lowercase hex digits; a secret: never shown or logged
    // Where the digest is read from when passwordDigest is empty: the desktop keyring, beside the
    // windows (KeyringDigest.h); none when there is no keyring to ask.
    std::shared_ptr<KeyringDigest> keyringDigest;
    QString digestPageAddress; // empty: the digest page is not configured
};
