/* floor-client: the least an HTTP/1.x client program can do for each benchmark workload, the
 * reference (limit) that kvilon-http is measured against. No error recovery, no header parsing
 * beyond the framing, no time limits; it trusts the server (the benchmark's own nginx on
 * loopback). Like kvilon-http it writes the last body to stdout, so that the benchmark can check
 * that both read the same bytes.
 *
 *   floor-client get ADDRESS PORT PATH COUNT       COUNT gets on one kept-alive connection
 *   floor-client post ADDRESS PORT PATH COUNT BODY  COUNT form posts, each on a new connection
 *   floor-client get-body ADDRESS PORT PATH         one get; the body (Content-Length or chunked)
 *                                                   kept whole in memory
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#define BUFFER_SIZE (64 * 1024)

struct connection {
    int fd;
    size_t begin;
    size_t end;
    char buffer[BUFFER_SIZE];
};

struct body {
    char* data;
    size_t size;
    size_t capacity;
};

static void fail(const char* what) {
    perror(what);
    exit(1);
}

static void fail_reply(const char* what) {
    fprintf(stderr, "floor-client: %s\n", what);
    exit(1);
}

static void open_connection(struct connection* c, const char* address, int port) {
    struct sockaddr_in peer;
    memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_port = htons((unsigned short)port);
    if (inet_pton(AF_INET, address, &peer.sin_addr) != 1)
        fail_reply("ADDRESS must be a dotted IPv4 address");
    c->fd = socket(AF_INET, SOCK_STREAM, 0);
    if (c->fd < 0)
        fail("socket");
    if (connect(c->fd, (const struct sockaddr*)&peer, sizeof peer) != 0)
        fail("connect");
    c->begin = c->end = 0;
}

static void send_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0)
            fail("send");
        data += sent;
        size -= (size_t)sent;
    }
}

/* Reads more bytes into the buffer; 0 at the end of the stream. */
static size_t fill(struct connection* c) {
    if (c->begin == c->end)
        c->begin = c->end = 0;
    if (c->end == BUFFER_SIZE) {
        memmove(c->buffer, c->buffer + c->begin, c->end - c->begin);
        c->end -= c->begin;
        c->begin = 0;
    }
    const ssize_t received = recv(c->fd, c->buffer + c->end, BUFFER_SIZE - c->end, 0);
    if (received < 0)
        fail("recv");
    c->end += (size_t)received;
    return (size_t)received;
}

/* One line ending in CR LF, consumed from the buffer; returns its length without the CR LF. */
static size_t read_line(struct connection* c, const char** line) {
    for (;;) {
        char* start = c->buffer + c->begin;
        char* lf = memchr(start, '\n', c->end - c->begin);
        if (lf) {
            c->begin = (size_t)(lf - c->buffer) + 1;
            *line = start;
            return (size_t)(lf - start) - (lf > start && lf[-1] == '\r');
        }
        if (fill(c) == 0)
            fail_reply("connection closed inside a line");
    }
}

static void reserve(struct body* b, size_t capacity) {
    if (capacity <= b->capacity)
        return;
    b->data = realloc(b->data, capacity);
    if (!b->data)
        fail("realloc");
    b->capacity = capacity;
}

/* Appends `count` bytes of the stream to the body: what is buffered first, then straight from
 * the socket into the body's storage. */
static void read_exactly(struct connection* c, struct body* b, size_t count) {
    reserve(b, b->size + count);
    size_t buffered = c->end - c->begin;
    if (buffered > count)
        buffered = count;
    memcpy(b->data + b->size, c->buffer + c->begin, buffered);
    c->begin += buffered;
    b->size += buffered;
    count -= buffered;
    while (count > 0) {
        const ssize_t received = recv(c->fd, b->data + b->size, count, 0);
        if (received <= 0)
            fail_reply("connection closed inside the body");
        b->size += (size_t)received;
        count -= (size_t)received;
    }
}

/* Reads the status line and headers; returns the Content-Length, or -1 for a chunked body. */
static long long read_head(struct connection* c) {
    long long length = 0;
    const char* line;
    size_t size = read_line(c, &line);
    if (size < 12 || memcmp(line, "HTTP/1.", 7) != 0 || line[9] != '2')
        fail_reply("not a 2xx reply");
    while ((size = read_line(c, &line)) > 0) {
        if (size > 15 && strncasecmp(line, "Content-Length:", 15) == 0)
            length = strtoll(line + 15, NULL, 10);
        else if (size > 18 && strncasecmp(line, "Transfer-Encoding:", 18) == 0)
            length = -1;
    }
    return length;
}

static void read_body(struct connection* c, struct body* b) {
    b->size = 0;
    const long long length = read_head(c);
    if (length >= 0) {
        read_exactly(c, b, (size_t)length);
        return;
    }
    for (;;) {
        const char* line;
        read_line(c, &line);
        const size_t chunk = strtoull(line, NULL, 16);
        if (chunk == 0)
            break;
        if (b->size + chunk > b->capacity)
            reserve(b, b->capacity * 2 > b->size + chunk ? b->capacity * 2 : b->size + chunk);
        read_exactly(c, b, chunk);
        read_line(c, &line);
    }
    const char* line;
    while (read_line(c, &line) > 0) {
    }
}

static void write_body(const struct body* b) {
    fwrite(b->data, 1, b->size, stdout);
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fputs("usage: floor-client get ADDRESS PORT PATH COUNT\n"
              "       floor-client post ADDRESS PORT PATH COUNT BODY\n"
              "       floor-client get-body ADDRESS PORT PATH\n",
              stderr);
        return 2;
    }
    const char* mode = argv[1];
    const char* address = argv[2];
    const int port = atoi(argv[3]);
    const char* path = argv[4];
    static struct connection c;
    struct body b = {NULL, 0, 0};
    char request[1024];

    if (strcmp(mode, "get") == 0 || strcmp(mode, "get-body") == 0) {
        const long count = argc > 5 ? atol(argv[5]) : 1;
        const int length = snprintf(request, sizeof request,
                                    "GET %s HTTP/1.1\r\nHost: %s:%d\r\n\r\n", path, address, port);
        open_connection(&c, address, port);
        for (long i = 0; i < count; ++i) {
            send_all(c.fd, request, (size_t)length);
            read_body(&c, &b);
        }
        close(c.fd);
    } else if (strcmp(mode, "post") == 0 && argc == 7) {
        const long count = atol(argv[5]);
        const char* form = argv[6];
        const int length = snprintf(request, sizeof request,
                                    "POST %s HTTP/1.0\r\nHost: %s:%d\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\n"
                                    "Content-Length: %zu\r\n\r\n%s",
                                    path, address, port, strlen(form), form);
        for (long i = 0; i < count; ++i) {
            open_connection(&c, address, port);
            send_all(c.fd, request, (size_t)length);
            read_body(&c, &b);
            close(c.fd);
        }
    } else {
        fputs("floor-client: unknown mode\n", stderr);
        return 2;
    }
    write_body(&b);
    free(b.data);
    return 0;
}
