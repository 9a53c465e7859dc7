// Windows: CreateFileW, WriteFile, FlushFileBuffers and MoveFileExW, each result checked with
// GetLastError.
#include "FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <windows.h>

namespace settings {

namespace {

// Codes without a case of their own keep their number: ERROR_WRITE_FAULT, which a write of zero
// bytes is reported as below, reads «ошибка Windows 29».
QString reasonOf(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("на диске нет места");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("нет прав на запись в папку файла настроек");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("файл настроек открыт другой программой");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("диск защищён от записи");
    default:
        return QStringLiteral("ошибка Windows %1").arg(error);
    }
}

// Sole owner of a file handle: it cannot be copied, so the handle is not closed twice.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    // Closes early so that the caller sees a failure, 0 meaning success. The handle must still be
    // open; resetting it afterwards leaves the destructor nothing to do.
    DWORD close() {
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : GetLastError();
    }

private:
    HANDLE handle_;
};

} // namespace

// Returns an empty string on success, otherwise the reason for the user. The bytes go to a ".new"
// file beside the target, which then takes the target's name, so a failed write leaves the old
// contents in place.
QString replaceFileContents(const QString& path, const QByteArray& bytes) {
    const QFileInfo link(path);
    // For a symbolic link the file it points to is replaced, and the link itself stays.
    const QString target = QDir::toNativeSeparators(link.isSymLink() ? link.symLinkTarget() : path);
    const QString temporary = target + QStringLiteral(".new");
    const auto wide = [](const QString& name) { return reinterpret_cast<LPCWSTR>(name.utf16()); };

    Handle file(CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return reasonOf(GetLastError());
    // The handle shares nothing, so it has to be closed before the file can be deleted. The error
    // code comes in as an argument because these calls may change GetLastError().
    const auto failed = [&](DWORD error) {
        if (file.get() != INVALID_HANDLE_VALUE)
            file.close();
        DeleteFileW(wide(temporary));
        return reasonOf(error);
    };
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        // At most 1 MiB a call, so the size fits a DWORD: 2500000 bytes go as 1048576, 1048576 and
        // 402848.
        const DWORD chunk = DWORD(qMin<qsizetype>(left, 1 << 20));
        if (!WriteFile(file.get(), data, chunk, &written, nullptr))
            return failed(GetLastError());
        // Success without progress would keep this loop running forever.
        if (written == 0)
            return failed(ERROR_WRITE_FAULT);
        data += written;
        left -= written;
    }
    // On the disk before the new name points at it.
    if (!FlushFileBuffers(file.get()))
        return failed(GetLastError());
    if (const DWORD error = file.close())
        return failed(error);
    // A reader that has the file open without sharing its deletion (the agent reading it at
    // start-up, an editor) holds the rename back for a moment; a little patience, bounded.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(wide(temporary), wide(target),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return failed(error);
        // Attempts 0 to 20 make 21 tries with 20 pauses of 50 ms, about a second in all. failed()
        // is called here for its clean-up; its text gives way to a fuller one.
        if (attempt == 20) {
            failed(error);
            return QStringLiteral("файл настроек открыт другой программой или защищён от записи");
        }
        Sleep(50);
    }
}

} // namespace settings
