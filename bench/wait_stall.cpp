// The longest stall of the user-interface thread's event loop while the account window's feed
// waits for a silent server (it accepts and never answers) until the client's 5 s read limit; the
// reference is the same 5 s of an idle event loop. Prints the longest stall in milliseconds.
//
//   wait_stall feed    the feed command against a silent server on 127.0.0.1
//   wait_stall idle    an idle event loop for as long
#include "NullHost.h"
#include "OffThreadWait.h"
#include "Unit2.h"
#include "WindowLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 whose connections the kernel accepts and nobody answers.
int silentListener(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd, 4) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    applyWindowLook(app);
    const bool feed = argc > 1 && std::strcmp(argv[1], "feed") == 0;
    constexpr int kWaitMs = 5000;

    qint64 longest = 0;
    QElapsedTimer clock;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, clock.restart()); });

    int port = 0;
    const int listener = feed ? silentListener(port) : -1;
    if (feed && listener < 0) {
        std::perror("wait_stall: listen");
        return 1;
    }
    // The read limit's failure is the expected end.
    NullHost host([](const std::exception&) {});
    Settings settings;
    settings.serviceBaseAddress = QStringLiteral("http://127.0.0.1:%1").arg(port);
    web::TIdHTTP client;
    client.limits().idle = std::chrono::milliseconds(kWaitMs);
    TForm2 form(host, settings, client);
    form.show();

    QTimer::singleShot(200, [&] {
        ticker.start(1);
        clock.start();
        if (feed) {
            form.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
            QCoreApplication::exit(0);
        } else {
            QTimer::singleShot(kWaitMs, [] { QCoreApplication::exit(0); });
        }
    });
    const int code = QApplication::exec();
    longest = std::max(longest, clock.elapsed());
    if (listener >= 0)
        close(listener);
    std::printf("%lld\n", static_cast<long long>(longest));
    return code;
}
