// Times the account window's add-line path against a bare QPlainTextEdit for large feed replies:
// 1 MB and 10 MB, with CR LF lines and without any line break. Each case runs in a process of
// its own so that its peak memory can be read; prints median, minimum and maximum of the runs.
//
//   memo_append [--runs N]        all cases
//   memo_append --case NAME PATH  one case, one path (account or bare); used by the above
#include "Cp1251.h"
#include "Memo.h"
#include "Unit2.h"
#include "WindowHost.h"
#include "WindowLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

class NullHost final : public WindowHost {
public:
    void showForm(FormId) override {}
    void closeForm(QWidget*) override {}
    void endProgram() override {}
    void simpleMessage(const QString&) override {}
    void runCommand(const std::function<void()>& command) override { command(); }
};

struct Case {
    const char* name;
    size_t bytes;
    bool lines; // CR LF every 60 or so bytes; otherwise no line break at all
};
const Case kCases[] = {
    {"1MB-lines", 1u << 20, true},
    {"1MB-one-line", 1u << 20, false},
    {"10MB-lines", 10u << 20, true},
    {"10MB-one-line", 10u << 20, false},
};

// Feed-like text: markup and Latin and Cyrillic words (Windows-1251).
std::string reply(const Case& c) {
    static const char* const words[] = {"<item>",  "\xf1\xee\xee\xe1\xf9\xe5\xed\xe8\xe5",
                                        "alpha",   "\xea\xf0\xe5\xe4\xe8\xf2",
                                        "</item>", "12345"};
    std::string text;
    text.reserve(c.bytes + 64);
    size_t column = 0;
    for (size_t i = 0; text.size() < c.bytes; ++i) {
        const std::string word = std::string(words[i % 6]) + ' ';
        text += word;
        column += word.size();
        if (c.lines && column > 60) {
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

// One add-line of the account window, until the memo has been painted.
qint64 timeAccount(const std::string& bytes) {
    NullHost host;
    Settings settings;
    TIdHTTP client;
    TForm2 form(host, settings, client);
    form.show();
    QApplication::processEvents();
    Memo& memo = *form.findChild<Memo*>(QStringLiteral("Memo1"));
    QElapsedTimer timer;
    timer.start();
    memo.addLine(bytes);
    memo.repaint();
    QApplication::processEvents();
    return timer.elapsed();
}

// The same text appended to a bare field, already decoded, until painted.
qint64 timeBare(const std::string& bytes) {
    const QString text = cp1251::decode(bytes) + QStringLiteral("\r\n");
    QPlainTextEdit edit;
    setUpLikeMemo1(edit);
    edit.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    edit.moveCursor(QTextCursor::End);
    edit.insertPlainText(text);
    edit.ensureCursorVisible();
    edit.repaint();
    QApplication::processEvents();
    return timer.elapsed();
}

int runCase(const char* name, const char* path, int runs) {
    const Case* found = std::find_if(std::begin(kCases), std::end(kCases),
                                     [&](const Case& c) { return qstrcmp(c.name, name) == 0; });
    if (found == std::end(kCases))
        return 2;
    const std::string bytes = reply(*found);
    const bool account = qstrcmp(path, "account") == 0;
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(account ? timeAccount(bytes) : timeBare(bytes));
    std::sort(times.begin(), times.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %lld %lld %ld\n", static_cast<long long>(times[times.size() / 2]),
                static_cast<long long>(times.front()), static_cast<long long>(times.back()),
                usage.ru_maxrss / 1024);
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

    std::printf("%-14s %-8s %10s %10s %10s %10s\n", "case", "path", "median ms", "min ms", "max ms",
                "peak MB");
    for (const Case& c : kCases) {
        const int caseRuns = runs > 0 ? runs : (c.bytes > (1u << 20) ? 3 : 5);
        for (const char* which : {"account", "bare"}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--case"), QString::fromLatin1(c.name),
                         QString::fromLatin1(which), QStringLiteral("--runs"),
                         QString::number(caseRuns)});
            child.waitForFinished(-1);
            const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
            if (figures.size() != 4) {
                std::printf("%-14s %-8s failed\n", c.name, which);
                continue;
            }
            std::printf("%-14s %-8s %10s %10s %10s %10s\n", c.name, which, figures[0].constData(),
                        figures[1].constData(), figures[2].constData(), figures[3].constData());
            std::fflush(stdout);
        }
    }
    return 0;
}
