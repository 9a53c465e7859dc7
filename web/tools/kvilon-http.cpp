// kvilon-http: runs the client from the command line, for trying it against a server and for
// benchmarks. A failure is printed as the error box shows it and ends with exit code 1; its
// control bytes are written as escapes, so that a server's bytes never drive the terminal.
//
//   kvilon-http [--body-limit BYTES] get ADDRESS [COUNT]
//                                                COUNT gets on one instance, last body to stdout
//   kvilon-http [--body-limit BYTES] post ADDRESS [name=value...]
//                                                one post, body to stdout
//   kvilon-http [--body-limit BYTES] post-loop COUNT ADDRESS [name=value...]
//                                                COUNT posts on one instance, last body to stdout
//
// --body-limit sets the most bytes of a reply body the instance keeps (64 MiB by default).
#include "FullStopRule.h"
#include "TIdHTTP.h"
#include "TerminalText.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int usage() {
    std::cerr << "usage: kvilon-http [--body-limit BYTES] get ADDRESS [COUNT]\n"
                 "       kvilon-http [--body-limit BYTES] post ADDRESS [name=value...]\n"
                 "       kvilon-http [--body-limit BYTES] post-loop COUNT ADDRESS "
                 "[name=value...]\n";
    return 2;
}

// The error box's full stop (see FullStopRule.h), on the message's bytes.
std::string asErrorBoxShowsIt(std::string message) {
    if (!message.empty() && web::takesFullStop(static_cast<unsigned char>(message.back())))
        message += '.';
    return message;
}

// The message for a terminal: the CR LF that breaks a socket error's two lines becomes a line
// end, and every other control byte (C0, DEL and C1) a visible \xHH escape; a backslash is
// doubled so that an escape cannot be forged.
std::string forTerminal(const std::string& message) {
    return web::terminal::escaped(message, web::terminal::Encoding::SingleByte,
                                  web::terminal::LineBreaks::CrLf);
}

bool parseCount(const char* text, long& count) {
    char* end = nullptr;
    count = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && count >= 1;
}

bool parseBytes(const char* text, std::uint64_t& bytes) {
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value == 0)
        return false;
    bytes = value;
    return true;
}

int fail(const std::string& message) {
    std::cerr << forTerminal(asErrorBoxShowsIt(message)) << '\n';
    return 1;
}

int run(int argc, char** argv) {
    std::uint64_t bodyLimit = web::TIdHTTPLimits{}.body;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--body-limit") {
        if (!parseBytes(argv[2], bodyLimit))
            return usage();
        first = 3;
    }
    argc -= first - 1;
    argv += first - 1;
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    long count = 1;
    std::string address;
    std::vector<std::string> lines;
    bool post = false;
    if (command == "get") {
        if (argc > 4 || (argc == 4 && !parseCount(argv[3], count)))
            return usage();
        address = argv[2];
    } else if (command == "post") {
        post = true;
        address = argv[2];
        lines.assign(argv + 3, argv + argc);
    } else if (command == "post-loop") {
        if (argc < 4 || !parseCount(argv[2], count))
            return usage();
        post = true;
        address = argv[3];
        lines.assign(argv + 4, argv + argc);
    } else {
        return usage();
    }

    web::TIdHTTP client;
    client.limits().body = bodyLimit;
    std::string body;
    for (long i = 0; i < count; ++i)
        body = post ? client.Post(address, lines) : client.Get(address);
    // A body that did not reach its reader is a failure, as a full disk is.
    const bool written = std::fwrite(body.data(), 1, body.size(), stdout) == body.size();
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout) != 0)
        return fail(std::string("Cannot write the body to standard output: ") +
                    std::strerror(errno));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The body goes out byte for byte, and messages end with the same line break everywhere.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // Whatever goes wrong ends with a message and exit code 1, never with an abort.
    try {
        return run(argc, argv);
    } catch (const web::EIdException& failure) {
        return fail(failure.message());
    } catch (const std::bad_alloc&) {
        return fail("Out of memory");
    } catch (const std::exception& failure) {
        return fail(failure.what());
    } catch (...) {
        return fail("Unknown failure");
    }
}
