// kvilon-http: runs the client from the command line, for trying it against a server and for
// benchmarks. A failure is printed as the error box shows it and ends with exit code 1.
//
//   kvilon-http get ADDRESS [COUNT]              COUNT gets on one instance, last body to stdout
//   kvilon-http post ADDRESS [name=value...]     one post, body to stdout
//   kvilon-http post-loop COUNT ADDRESS [name=value...]
//                                                COUNT posts on one instance, last body to stdout
#include "TIdHTTP.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::cerr << "usage: kvilon-http get ADDRESS [COUNT]\n"
                 "       kvilon-http post ADDRESS [name=value...]\n"
                 "       kvilon-http post-loop COUNT ADDRESS [name=value...]\n";
    return 2;
}

// The error box's rule: a full stop unless the message is empty or ends in a byte of at most
// 0x2E (control characters, space and the punctuation up to the full stop).
std::string asErrorBoxShowsIt(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        message += '.';
    return message;
}

bool parseCount(const char* text, long& count) {
    char* end = nullptr;
    count = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && count >= 1;
}

} // namespace

int main(int argc, char** argv) {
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

    TIdHTTP client;
    std::string body;
    try {
        for (long i = 0; i < count; ++i)
            body = post ? client.Post(address, lines) : client.Get(address);
    } catch (const EIdException& failure) {
        std::cerr << asErrorBoxShowsIt(failure.message()) << '\n';
        return 1;
    }
    std::fwrite(body.data(), 1, body.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
