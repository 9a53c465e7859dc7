// The account window's feed, 1,000 times in a row against a server on 127.0.0.1 that answers at
// once on one kept-alive connection, against its floor: the same 1,000 Gets called directly on
// the user-interface thread, each reply appended to a bare QPlainTextEdit. Prints the total
// milliseconds of the 1,000 requests (after start-up), for kvilon-bench-runner --program-times.
//
//   feed_requests feed     the account window's "XML", through the wait and its worker
//   feed_requests floor    a bare Get and a bare append
#include "NullHost.h"
#include "Unit2.h"
#include "WindowLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRequests = 1000;

// Accepts one connection and answers each request on it at once with a short reply.
class AnsweringServer {
public:
    AnsweringServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~AnsweringServer() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }

private:
    void serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n<feed>1</feed>";
        std::string pending;
        char buffer[4096];
        for (int answered = 0; answered < kRequests;) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            pending.append(buffer, std::size_t(got));
            for (std::size_t end; (end = pending.find("\r\n\r\n")) != std::string::npos;) {
                pending.erase(0, end + 4);
                if (send(connection, kReply, sizeof kReply - 1, MSG_NOSIGNAL) < 0)
                    break;
                ++answered;
            }
        }
        close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    applyWindowLook(app);
    const bool feed = argc > 1 && std::strcmp(argv[1], "feed") == 0;
    AnsweringServer server;
    if (server.port() == 0) {
        std::perror("feed_requests: listen");
        return 1;
    }
    NullHost host;
    Settings settings;
    settings.serviceBaseAddress = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    settings.accountLogin = QStringLiteral("agent7");
    settings.passwordDigest = QStringLiteral("0123456789abcdef0123456789abcdef");
    web::TIdHTTP client;
    TForm2 form(host, settings, client);
    QPlainTextEdit bare;
    if (feed)
        form.show();
    else
        bare.show();
    QApplication::processEvents();

    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) +
                                "/agent.php?cf=main&blogin=agent7&bpass="
                                "0123456789abcdef0123456789abcdef&rnd=121";
    auto* button = form.findChild<QPushButton*>(QStringLiteral("Button3"));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRequests; ++i) {
        if (feed) {
            button->click();
        } else {
            const std::string reply = client.Get(address);
            bare.appendPlainText(QString::fromLatin1(reply.data(), qsizetype(reply.size())));
        }
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%.1f\n", elapsed);
    return 0;
}
