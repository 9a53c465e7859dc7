// kvilon-bench-runner: runs the commands of one workload in turn (A B C A B C ...), each as a
// process of its own with its standard output thrown away, and prints one table row per command:
// median, minimum and maximum wall time, median peak resident memory (from wait4), and both
// medians as a ratio to the reference command's.
//
//   kvilon-bench-runner [--runs N] [--header] [--program-times] WORKLOAD
//       --row LABEL COMMAND [ARGUMENT...] ... --reference LABEL COMMAND [ARGUMENT...] ...
//
// With --program-times the time of a run is the first number the command prints (milliseconds),
// for programs that time only their own part of the work, after their start-up.
//
// Commands are run directly (no shell, so no globbing). A failing command stops the benchmark.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Row {
    std::string label;
    std::vector<std::string> command;
    bool reference = false;
    std::vector<double> seconds;
    std::vector<double> peakMegabytes;
};

struct Measurement {
    double seconds;
    double peakMegabytes;
};

bool programTimes = false;

[[noreturn]] void usage() {
    std::fputs("usage: kvilon-bench-runner [--runs N] [--header] [--program-times] WORKLOAD\n"
               "         (--row|--reference) LABEL COMMAND [ARGUMENT...] ...\n",
               stderr);
    std::exit(2);
}

Measurement runOnce(const Row& row) {
    std::vector<char*> arguments;
    for (const std::string& argument : row.command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    int output[2] = {-1, -1};
    if (programTimes && pipe(output) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        const int out = programTimes ? output[1] : open("/dev/null", O_WRONLY);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
            _exit(127);
        if (programTimes) {
            close(output[0]);
            close(output[1]);
        }
        execvp(arguments[0], arguments.data());
        std::perror(arguments[0]);
        _exit(127);
    }
    std::string printed;
    if (programTimes) {
        close(output[1]);
        char block[4096];
        ssize_t count;
        while ((count = read(output[0], block, sizeof block)) > 0 || (count < 0 && errno == EINTR))
            printed.append(block, count > 0 ? std::size_t(count) : 0);
        close(output[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        std::exit(1);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kvilon-bench-runner: \"%s\" failed (status %d)\n", row.label.c_str(),
                     status);
        std::exit(1);
    }
    double seconds = elapsed.count();
    if (programTimes) {
        char* end = nullptr;
        seconds = std::strtod(printed.c_str(), &end) / 1000;
        if (end == printed.c_str()) {
            std::fprintf(stderr, "kvilon-bench-runner: \"%s\" printed no time\n",
                         row.label.c_str());
            std::exit(1);
        }
    }
    return {seconds, usage.ru_maxrss / 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string formatSeconds(double seconds) {
    char text[32];
    if (seconds < 1)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    bool header = false;
    int index = 1;
    for (; index < argc && std::string_view(argv[index]).starts_with("--"); ++index) {
        const std::string_view option = argv[index];
        if (option == "--runs" && index + 1 < argc)
            runs = std::atoi(argv[++index]);
        else if (option == "--header")
            header = true;
        else if (option == "--program-times")
            programTimes = true;
        else
            break;
    }
    if (index >= argc || runs < 1)
        usage();
    const std::string workload = argv[index++];

    std::vector<Row> rows;
    for (; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--row" || argument == "--reference") {
            if (index + 1 >= argc)
                usage();
            rows.push_back(Row{argv[++index], {}, argument == "--reference", {}, {}});
        } else if (rows.empty()) {
            usage();
        } else {
            rows.back().command.emplace_back(argument);
        }
    }
    const auto reference =
        std::find_if(rows.begin(), rows.end(), [](const Row& row) { return row.reference; });
    if (rows.empty() || reference == rows.end() ||
        std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.command.empty(); }))
        usage();

    const bool progress = isatty(STDERR_FILENO);
    // One round first, not counted: files into the page cache, libraries loaded once.
    for (const Row& row : rows)
        runOnce(row);
    for (int run = 0; run < runs; ++run) {
        for (Row& row : rows) {
            const Measurement measurement = runOnce(row);
            row.seconds.push_back(measurement.seconds);
            row.peakMegabytes.push_back(measurement.peakMegabytes);
        }
        if (progress)
            std::fprintf(stderr, "\r  %s: %d/%d", workload.c_str(), run + 1, runs);
    }
    if (progress)
        std::fputs("\r\033[K", stderr);

    if (header) {
        std::puts("| workload | program | median | min | max | × reference | peak RSS (median) "
                  "| × reference |");
        std::puts("|---|---|---:|---:|---:|---:|---:|---:|");
    }
    const double referenceSeconds = median(reference->seconds);
    const double referenceMegabytes = median(reference->peakMegabytes);
    for (const Row& row : rows) {
        const double seconds = median(row.seconds);
        const double megabytes = median(row.peakMegabytes);
        std::printf(
            "| %s | %s | %s | %s | %s | %.2f | %.1f MB | %.2f |\n", workload.c_str(),
            row.label.c_str(), formatSeconds(seconds).c_str(),
            formatSeconds(*std::min_element(row.seconds.begin(), row.seconds.end())).c_str(),
            formatSeconds(*std::max_element(row.seconds.begin(), row.seconds.end())).c_str(),
            seconds / referenceSeconds, megabytes, megabytes / referenceMegabytes);
    }
    std::fflush(stdout);
    return 0;
}
