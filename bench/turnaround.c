/* turnaround: how long a server takes to answer when the client has worked a while before each
 * request. On one connection it sends a short Get to a prebuilt-server, reads the reply of a
 * known size, then works (spins) PAUSE microseconds before the next request, REQUESTS times.
 * It prints the time spent waiting for the replies, all of them together, in milliseconds: on
 * a machine whose idle processors sleep deeply, a server that sleeps between requests wakes
 * later the longer the client worked, and that wait is in every figure of a client that does
 * more work per request.
 *
 *   turnaround PORT REPLY_BYTES PAUSE_MICROSECONDS REQUESTS
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double microseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

static void fail(const char* what) {
    perror(what);
    exit(1);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fputs("usage: turnaround PORT REPLY_BYTES PAUSE_MICROSECONDS REQUESTS\n", stderr);
        return 2;
    }
    const int port = atoi(argv[1]);
    const size_t replySize = (size_t)strtoull(argv[2], NULL, 10);
    const double pause = atof(argv[3]);
    const long requests = atol(argv[4]);
    char* reply = malloc(replySize);
    if (reply == NULL || replySize == 0 || requests < 1 || port < 1 || port > 65535)
        fail("turnaround: arguments");

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, (const struct sockaddr*)&address, sizeof address) != 0)
        fail("turnaround: connect");
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    static const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    double waited = 0;
    for (long i = 0; i < requests; ++i) {
        const double workFrom = microseconds();
        while (microseconds() - workFrom < pause) {
        }
        const double sent = microseconds();
        if (send(fd, request, sizeof request - 1, 0) != (ssize_t)(sizeof request - 1))
            fail("turnaround: send");
        for (size_t got = 0; got < replySize;) {
            const ssize_t received = recv(fd, reply + got, replySize - got, 0);
            if (received <= 0)
                fail("turnaround: recv");
            got += (size_t)received;
        }
        waited += microseconds() - sent;
    }
    printf("%.3f\n", waited / 1000);
    close(fd);
    free(reply);
    return 0;
}
