// Windows: the digest in the user's credential store (Credential Manager), one generic
// credential per login named "kvilon-agent:LOGIN". The calls answer at once, so no bound is needed.
#include "PasswordKeyring.h"

// <windows.h> first: the credential header builds on its types.
#include <windows.h>

#include <wincred.h>

namespace settings {

namespace {

// Reading, storing and deleting all build the name here, so one login leads to the same credential
// each time.
std::wstring targetName(const QString& login) {
    return (kKeyringService + QLatin1Char(':') + login).toStdWString();
}

// Takes the code as an argument because FormatMessageW may change GetLastError(). If the system
// has no text for it, the message carries the bare number; LocalFree() accepts the null pointer
// left in that case.
[[noreturn]] void throwSystemError(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = text ? oneLineMessage(QString::fromWCharArray(text)) : QString::number(code);
    LocalFree(text);
    throw EKeyringError(QStringLiteral("хранилище учётных данных Windows недоступно: ") + message);
}

} // namespace

// No value means that nothing is stored for this login; any other failure throws EKeyringError.
std::optional<QString> DesktopKeyring::readDigest(const QString& login) {
    CREDENTIALW* credential = nullptr;
    if (!CredReadW(targetName(login).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND)
            return std::nullopt;
        throwSystemError(code);
    }
    // The size is in bytes and the blob has no terminator, so the length is computed: 64 bytes
    // give 32 characters. The text is copied out before the blob is wiped and freed.
    const QString digest =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(credential->CredentialBlob),
                           qsizetype(credential->CredentialBlobSize / sizeof(char16_t)));
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return digest;
}

void DesktopKeyring::storeDigest(const QString& login, const QString& digest) {
    // CREDENTIALW holds plain non-const pointers, so these copies must outlive the CredWriteW
    // call.
    std::wstring target = targetName(login);
    std::wstring user = login.toStdWString();
    std::wstring blob = digest.toStdWString();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
    credential.CredentialBlobSize = DWORD(blob.size() * sizeof(wchar_t));
    // Kept after the user logs off, for the same user on this computer.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool stored = CredWriteW(&credential, 0) != 0;
    // Read before the wipe and any other call can change it; used only when the write failed.
    const DWORD code = GetLastError();
    SecureZeroMemory(blob.data(), blob.size() * sizeof(wchar_t));
    if (!stored)
        throwSystemError(code);
}

// False means there was nothing to delete, which is no error; other failures throw.
bool DesktopKeyring::forgetDigest(const QString& login) {
    if (CredDeleteW(targetName(login).c_str(), CRED_TYPE_GENERIC, 0))
        return true;
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_FOUND)
        return false;
    throwSystemError(code);
}

} // namespace settings
