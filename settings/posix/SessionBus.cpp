// The bus's first unix: address is connected to and sent "AUTH" with no mechanism, which a bus
// answers at once with the mechanisms it supports; any answer will do.
#include "SessionBus.h"

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace settings {

namespace {

constexpr const char* kVariable = "DBUS_SESSION_BUS_ADDRESS";

// A socket address for the first "unix:path=" or "unix:abstract=" entry; false when there is none.
bool unixAddress(const QByteArray& busAddress, sockaddr_un& address, socklen_t& length) {
    for (const QByteArray& entry : busAddress.split(';')) {
        if (!entry.startsWith("unix:"))
            continue;
        for (const QByteArray& pair : entry.mid(5).split(',')) {
            const bool path = pair.startsWith("path=");
            const bool abstract = pair.startsWith("abstract=");
            if (!path && !abstract)
                continue;
            const QByteArray name = QByteArray::fromPercentEncoding(pair.mid(path ? 5 : 9));
            const size_t offset = abstract ? 1 : 0;
            if (name.isEmpty() || size_t(name.size()) + offset >= sizeof address.sun_path)
                return false;
            std::memset(&address, 0, sizeof address);
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + offset, name.constData(), size_t(name.size()));
            length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(name.size()) +
                               (abstract ? 0 : 1));
            return true;
        }
    }
    return false;
}

// True when the bus answers; false when it takes the connection and stays silent for `bound`.
// A bus that cannot be reached at all is no wait for anyone: true.
bool answers(const sockaddr_un& address, socklen_t length, std::chrono::milliseconds bound) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    bool answered = true;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
        errno == EINPROGRESS || errno == EAGAIN) {
        pollfd ready = {fd, POLLOUT, 0};
        if (poll(&ready, 1, int(bound.count())) == 1 && (ready.revents & POLLOUT)) {
            static const char hello[] = "\0AUTH\r\n";
            if (send(fd, hello, sizeof hello - 1, MSG_NOSIGNAL) == ssize_t(sizeof hello - 1)) {
                pollfd reply = {fd, POLLIN, 0};
                answered = poll(&reply, 1, int(bound.count())) == 1;
            }
        } else {
            answered = false;
        }
    }
    close(fd);
    return answered;
}

} // namespace

std::optional<QString> leaveSilentSessionBus(std::chrono::milliseconds bound) {
    const QByteArray busAddress = qgetenv(kVariable);
    sockaddr_un address;
    socklen_t length = 0;
    if (busAddress.isEmpty() || !unixAddress(busAddress, address, length) ||
        answers(address, length, bound))
        return std::nullopt;
    // An address of no known kind: the bus library refuses it at once, and does not start a bus
    // of its own as it would without the variable.
    qputenv(kVariable, "disabled:");
    return QStringLiteral("сессионная шина D-Bus не ответила за %1 с: программа работает без неё "
                          "(без связки ключей рабочего стола и без чтения экрана)")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

} // namespace settings
