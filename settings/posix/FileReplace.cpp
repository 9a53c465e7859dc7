// POSIX: open(2), write(2), fsync(2) and rename(2), each result checked with its errno.
#include "FileReplace.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

QString reasonOf(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота");
    case EFBIG:
        return QStringLiteral("файл больше, чем система разрешает записать");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись в папку файла настроек");
    case EROFS:
        return QStringLiteral("файловая система доступна только для чтения");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода диска");
    case EISDIR:
        return QStringLiteral("на месте файла настроек папка");
    default:
        return QStringLiteral("ошибка системы %1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// The descriptor, closed once; its close is checked by the writer itself.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // close(2)'s errno, or 0. A failed close can be a delayed write error (NFS, quota).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Writes all of `bytes`; 0, or the errno of the write that failed (a short write is retried,
// so a disk that fills midway ends in ENOSPC).
int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

QString replaceFileContents(const QString& path, const QByteArray& bytes) {
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.symLinkTarget() : path;
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray temporaryName = targetName + ".new";
    const QByteArray folderName = QFile::encodeName(QFileInfo(target).absolutePath());

    struct stat old {};
    const bool hadFile = ::stat(targetName.constData(), &old) == 0;
    if (hadFile && S_ISDIR(old.st_mode))
        return reasonOf(EISDIR);

    // A name of our own: an earlier crash may have left it behind, and it is truncated then. The
    // caller holds the settings lock, so no other writer uses it meanwhile.
    Descriptor file(::open(temporaryName.constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (file.get() < 0)
        return reasonOf(errno);
    const auto failed = [&](int error) {
        ::unlink(temporaryName.constData());
        return reasonOf(error);
    };
    if (hadFile && ::fchmod(file.get(), old.st_mode & 07777) != 0)
        return failed(errno);
    if (const int error = writeAll(file.get(), bytes))
        return failed(error);
    // The data must be on the disk before the new name points at it, or a power loss could
    // leave an empty file under the settings' name.
    if (::fsync(file.get()) != 0)
        return failed(errno);
    if (const int error = file.close())
        return failed(error);
    if (::rename(temporaryName.constData(), targetName.constData()) != 0)
        return failed(errno);

    // The rename itself lasts once the folder is synced. Should that sync fail, a power loss can
    // at worst bring the old name back, and the old file is whole: either way nothing is lost.
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace settings
