/* prebuilt-server: answers every request with the same bytes, read once from a file, so that a
 * client's cost of reading a reply is measured without a server's cost of making one. One
 * connection at a time, kept alive for as many requests as the client sends; a request ends at
 * its empty line (the benchmark sends only Gets). Listens on 127.0.0.1 on a free port, writes the
 * port to PORT_FILE once listening, and serves until it is killed.
 *
 *   prebuilt-server REPLY_FILE PORT_FILE
 */
#define _GNU_SOURCE /* memmem */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static void fail(const char* what) {
    perror(what);
    exit(1);
}

static char* readWhole(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (!file)
        fail(path);
    size_t capacity = 1 << 16;
    char* data = malloc(capacity);
    *size = 0;
    for (;;) {
        if (*size == capacity) {
            capacity *= 2;
            data = realloc(data, capacity);
        }
        if (!data)
            fail("malloc");
        const size_t got = fread(data + *size, 1, capacity - *size, file);
        if (got == 0)
            break;
        *size += got;
    }
    fclose(file);
    return data;
}

static int sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return -1;
        data += sent;
        size -= (size_t)sent;
    }
    return 0;
}

/* Serves one connection until the client closes it. */
static void serve(int fd, const char* reply, size_t replySize) {
    char request[16384];
    size_t held = 0;
    for (;;) {
        const ssize_t got = recv(fd, request + held, sizeof request - held, 0);
        if (got <= 0)
            return;
        held += (size_t)got;
        for (;;) {
            char* end = memmem(request, held, "\r\n\r\n", 4);
            if (!end)
                break;
            if (sendAll(fd, reply, replySize) != 0)
                return;
            const size_t used = (size_t)(end + 4 - request);
            memmove(request, request + used, held - used);
            held -= used;
        }
        if (held == sizeof request)
            return; /* not a request this server knows */
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: prebuilt-server REPLY_FILE PORT_FILE\n", stderr);
        return 2;
    }
    size_t replySize = 0;
    const char* reply = readWhole(argv[1], &replySize);
    signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        fail("socket");
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0)
        fail("bind");
    if (listen(listener, 16) != 0)
        fail("listen");
    socklen_t length = sizeof address;
    if (getsockname(listener, (struct sockaddr*)&address, &length) != 0)
        fail("getsockname");

    /* The port goes into the file whole, by a rename, so that a reader never sees half of it. */
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.part", argv[2]);
    FILE* portFile = fopen(temporary, "w");
    if (!portFile)
        fail(temporary);
    fprintf(portFile, "%d\n", ntohs(address.sin_port));
    if (fclose(portFile) != 0 || rename(temporary, argv[2]) != 0)
        fail(argv[2]);

    for (;;) {
        const int fd = accept(listener, NULL, NULL);
        if (fd < 0)
            continue;
        serve(fd, reply, replySize);
        close(fd);
    }
}
