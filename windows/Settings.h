// The four settings of the program, read once at start-up and never changed afterwards.
#pragma once

#include <QString>

struct Settings {
    QString serviceBaseAddress = QStringLiteral("http://www.kvilon.ru"); // scheme and host, no "/"
    QString accountLogin;                                                // sent as blogin
    QString passwordDigest;    // 32 lowercase hex digits; a secret: never shown or logged
    QString digestPageAddress; // empty: the digest page is not configured
};
