// Times the account window's add-line path against a bare QPlainTextEdit for large feed replies:
// 1 MB and 10 MB, with CR LF lines and without any line break (records repeated, and words that
// never repeat). Each case runs in a process of its own so that its peak memory can be read;
// prints median, minimum and maximum wall-clock time of the runs, the median processor time of
// the thread (less disturbed by other load on the machine) and the peak resident memory.
//
//   memo_append [--runs N]        all cases
//   memo_append --case NAME PATH  one case, one path (account, bare or bare+dec); used by the
//                                 above
#include "Cp1251.h"
#include "Memo.h"
#include "NullHost.h"
#include "Unit2.h"
#include "VariedWords.h"
#include "WindowLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

enum class Text {
    Lines,      // records of words with CR LF after every 60 or so bytes
    OneLine,    // the same records without any line break
    VariedLine, // words of changing length and letters, without any line break
};

struct Case {
    const char* name;
    size_t bytes;
    Text text;
};
const Case kCases[] = {
    {"1MB-lines", 1u << 20, Text::Lines},
    {"1MB-one-line", 1u << 20, Text::OneLine},
    {"1MB-varied-line", 1u << 20, Text::VariedLine},
    {"10MB-lines", 10u << 20, Text::Lines},
    {"10MB-one-line", 10u << 20, Text::OneLine},
    {"10MB-varied-line", 10u << 20, Text::VariedLine},
};

// Feed-like text in Windows-1251: markup, Latin and Cyrillic words.
std::string reply(const Case& c) {
    if (c.text == Text::VariedLine)
        return testtext::variedWords(c.bytes);
    static const char* const words[] = {"<item>",  "\xf1\xee\xee\xe1\xf9\xe5\xed\xe8\xe5",
                                        "alpha",   "\xea\xf0\xe5\xe4\xe8\xf2",
                                        "</item>", "12345"};
    std::string text;
    text.reserve(c.bytes + 64);
    size_t column = 0;
    for (size_t i = 0; text.size() < c.bytes; ++i) {
        std::string word = words[i % 6];
        word += ' ';
        text += word;
        column += word.size();
        if (c.text == Text::Lines && column > 60) {
            text += "\r\n";
            column = 0;
        }
    }
    text.resize(c.bytes);
    return text;
}

void setUpLikeMemo1(QPlainTextEdit& edit) {
    edit.resize(185, 89);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Milliseconds of processor time this thread has used.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timing {
    qint64 wallMs;
    double cpuMs;
};

// One add-line of the account window, until the memo has been painted.
Timing timeAccount(const std::string& bytes) {
    NullHost host;
    Settings settings;
    web::TIdHTTP client;
    TForm2 form(host, settings, client);
    form.show();
    QApplication::processEvents();
    Memo& memo = *form.findChild<Memo*>(QStringLiteral("Memo1"));
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    memo.addLine(bytes);
    memo.repaint();
    QApplication::processEvents();
    return {timer.elapsed(), threadCpuMs() - cpu};
}

// The same text appended to a bare field until painted: decoded before the clock starts, or
// (withDecoding) from the reply bytes as the account window has to.
Timing timeBare(const std::string& bytes, bool withDecoding) {
    QString text;
    if (!withDecoding)
        text = text::cp1251::decode(bytes) + QStringLiteral("\r\n");
    QPlainTextEdit edit;
    setUpLikeMemo1(edit);
    edit.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    if (withDecoding)
        text = text::cp1251::decode(bytes) + QStringLiteral("\r\n");
    edit.moveCursor(QTextCursor::End);
    edit.insertPlainText(text);
    edit.ensureCursorVisible();
    edit.repaint();
    QApplication::processEvents();
    return {timer.elapsed(), threadCpuMs() - cpu};
}

int runCase(const char* name, const char* path, int runs) {
    const Case* found = std::find_if(std::begin(kCases), std::end(kCases),
                                     [&](const Case& c) { return qstrcmp(c.name, name) == 0; });
    if (found == std::end(kCases))
        return 2;
    const std::string bytes = reply(*found);
    const bool account = qstrcmp(path, "account") == 0;
    const bool withDecoding = qstrcmp(path, "bare+dec") == 0;
    std::vector<qint64> walls;
    std::vector<double> cpus;
    for (int i = 0; i < runs; ++i) {
        const Timing timing = account ? timeAccount(bytes) : timeBare(bytes, withDecoding);
        walls.push_back(timing.wallMs);
        cpus.push_back(timing.cpuMs);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %lld %lld %.0f %ld\n", static_cast<long long>(walls[walls.size() / 2]),
                static_cast<long long>(walls.front()), static_cast<long long>(walls.back()),
                cpus[cpus.size() / 2], usage.ru_maxrss / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 0;
    const char* caseName = nullptr;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--case") == 0 && i + 2 < argc) {
            caseName = argv[++i];
            path = argv[++i];
        }
    }
    QApplication app(argc, argv);
    applyWindowLook(app);
    if (caseName)
        return runCase(caseName, path, std::max(runs, 1));

    const char* const columns = "%-17s %-8s %10s %8s %8s %14s %8s\n";
    std::printf(columns, "case", "path", "median ms", "min ms", "max ms", "median cpu ms",
                "peak MB");
    for (const Case& c : kCases) {
        const int caseRuns = runs > 0 ? runs : (c.bytes > (1u << 20) ? 3 : 5);
        for (const char* which : {"account", "bare", "bare+dec"}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--case"), QString::fromLatin1(c.name),
                         QString::fromLatin1(which), QStringLiteral("--runs"),
                         QString::number(caseRuns)});
            child.waitForFinished(-1);
            const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
            if (figures.size() != 5) {
                std::printf("%-17s %-8s failed\n", c.name, which);
                continue;
            }
            std::printf(columns, c.name, which, figures[0].constData(), figures[1].constData(),
                        figures[2].constData(), figures[3].constData(), figures[4].constData());
            std::fflush(stdout);
        }
    }
    return 0;
}
