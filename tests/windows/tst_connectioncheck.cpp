// The "Вход" button's connection check: the local address found for each kind of host name and
// resolver answer, when the "no internet" message shows, and the check on this machine itself.
#include "FakeHost.h"
#include "Unit1.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SocketApi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>

namespace {
using web::IPv4Address;
using web::LookupReply;

const QString kNoConnection = QStringLiteral("Соединение с интернетом отсутствует");
constexpr std::chrono::milliseconds kShortLimit(200);

// How the resolver double answers.
struct ResolverAnswer {
    enum Kind { Fails, Replies, Hangs } kind = Fails;
    std::vector<IPv4Address> addresses;
};

struct OutcomeRow {
    int hostNameResult = 0;   // what the host-name call returns
    QByteArray hostNameBytes; // what it writes into the buffer
    ResolverAnswer answer;
    QByteArray askedName; // the name the resolver must be asked for; null: never asked
    QString localAddress;
    bool message = false;
};

// Records what the doubles were asked; shared with them, as a timed-out lookup may still be
// running when the test ends.
struct Calls {
    std::mutex lock;
    int hostNameCalls = 0;
    std::vector<std::string> resolvedNames;
    std::vector<std::size_t> bufferLengths;
};

web::HostNameCall hostNameDouble(std::shared_ptr<Calls> calls, int result, QByteArray bytes,
                                 int error = ENAMETOOLONG) {
    return [=](char* buffer, std::size_t length) {
        {
            const std::lock_guard guard(calls->lock);
            ++calls->hostNameCalls;
            calls->bufferLengths.push_back(length);
        }
        std::memcpy(buffer, bytes.constData(), std::min<std::size_t>(length, bytes.size()));
        if (result == -1)
            errno = error;
        return result;
    };
}

// A hanging resolver blocks until `release` is made ready.
web::NameLookup resolverDouble(std::shared_ptr<Calls> calls, ResolverAnswer answer,
                               std::shared_future<void> release = {}) {
    return [=](const std::string& name) -> LookupReply {
        {
            const std::lock_guard guard(calls->lock);
            calls->resolvedNames.push_back(name);
        }
        switch (answer.kind) {
        case ResolverAnswer::Fails:
            return LookupReply{EAI_NONAME, 0, {}};
        case ResolverAnswer::Hangs:
            // Bounded, so that a missing time limit fails the test instead of hanging it.
            release.wait_for(std::chrono::seconds(10));
            return LookupReply{0, 0, {{127, 0, 0, 1}}};
        case ResolverAnswer::Replies:
            break;
        }
        return LookupReply{0, 0, answer.addresses};
    };
}

QLineEdit* field(TForm1& form, const char* name) {
    return form.findChild<QLineEdit*>(name);
}
void clickEnter(TForm1& form) {
    form.findChild<QPushButton*>("BitBtn1")->click();
}

// What the check must find on this machine, worked out with the system's calls directly.
struct MachineOutcome {
    std::string hostName;
    std::string firstAddress; // empty: none
    std::string localAddress;
};

MachineOutcome machineOutcome() {
    MachineOutcome outcome;
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer) == 0)
        outcome.hostName.assign(buffer, strnlen(buffer, sizeof buffer));
    if (outcome.hostName.empty()) {
        outcome.localAddress = "0.0.0.0";
        return outcome;
    }
    if (outcome.hostName.front() >= '0' && outcome.hostName.front() <= '9') {
        if (inet_addr(outcome.hostName.c_str()) != INADDR_NONE)
            outcome.localAddress = outcome.hostName;
        return outcome;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(outcome.hostName.c_str(), nullptr, &hints, &list) == 0 && list) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* first = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
        inet_ntop(AF_INET, &first->sin_addr, text, sizeof text);
        outcome.firstAddress = text;
        outcome.localAddress = text;
    }
    if (list)
        freeaddrinfo(list);
    return outcome;
}
} // namespace

Q_DECLARE_METATYPE(OutcomeRow)

class TestConnectionCheck : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data() {
        QTest::addColumn<OutcomeRow>("row");
        using A = ResolverAnswer;
        const QByteArray longName(256, 'a');
        const QByteArray never; // the resolver is not asked
        auto replies = [](std::vector<IPv4Address> addresses) {
            return A{A::Replies, std::move(addresses)};
        };
        auto add = [](const char* name, OutcomeRow row) { QTest::newRow(name) << row; };

        add("host-name call fails", {-1, "pc\0", {}, never, "0.0.0.0", false});
        add("host-name call gives an unknown result", {1, "pc\0", {}, never, "0.0.0.0", false});
        add("empty host name", {0, QByteArray(1, '\0'), {}, never, "0.0.0.0", false});
        add("name is 127.0.0.1", {0, "127.0.0.1", {}, never, "127.0.0.1", true});
        add("name is 10.0.0.1", {0, "10.0.0.1", {}, never, "10.0.0.1", false});
        add("name is a short loopback form", {0, "127.1", {}, never, "127.1", false});
        add("name is a zero-padded loopback",
            {0, "127.000.000.001", {}, never, "127.000.000.001", false});
        add("numeric name kept unchanged", {0, "012.1", {}, never, "012.1", false});
        add("digit but not numeric", {0, "1-PC", {}, never, "", false});
        add("broadcast address refused", {0, "255.255.255.255", {}, never, "", false});
        add("resolves first to 127.0.0.1",
            {0, "vm", replies({{127, 0, 0, 1}, {10, 0, 0, 2}}), "vm", "127.0.0.1", true});
        add("resolves to 127.0.1.1",
            {0, "vm", replies({{127, 0, 1, 1}}), "vm", "127.0.1.1", false});
        add("loopback only second", {0, "office-pc", replies({{192, 168, 0, 10}, {127, 0, 0, 1}}),
                                     "office-pc", "192.168.0.10", false});
        add("bytes written without leading zeros",
            {0, "pc", replies({{0, 9, 100, 255}}), "pc", "0.9.100.255", false});
        add("does not resolve", {0, "pc", A{A::Fails, {}}, "pc", "", false});
        add("reply without an address", {0, "pc", replies({}), "pc", "", false});
        add("256-byte name without a zero byte",
            {0, longName, replies({{127, 0, 0, 1}}), longName, "127.0.0.1", true});
        add("name ends at its first zero byte",
            {0, QByteArray("pc\0junk", 7), replies({{127, 0, 0, 1}}), "pc", "127.0.0.1", true});
        add("name in Windows-1251 letters",
            {0, "\xcf\xca-1", replies({{127, 0, 0, 1}}), "\xcf\xca-1", "127.0.0.1", true});
        add("resolver hangs", {0, "pc", A{A::Hangs, {}}, "pc", "", false});
    }
    void outcomes() {
        QFETCH(OutcomeRow, row);
        std::promise<void> release;
        auto calls = std::make_shared<Calls>();
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        web::TTcpClient& client = form.TcpClient1;
        client.hostNameCall = hostNameDouble(calls, row.hostNameResult, row.hostNameBytes);
        client.resolver = resolverDouble(calls, row.answer, release.get_future().share());
        if (row.answer.kind == ResolverAnswer::Hangs)
            client.lookupTimeLimit = kShortLimit;

        QCOMPARE(QString::fromStdString(client.localAddress()), row.localAddress);
        clickEnter(form);
        release.set_value();

        QCOMPARE(host.messages, row.message ? QStringList{kNoConnection} : QStringList{});
        QVERIFY(host.errors.isEmpty());
        QVERIFY(host.shown.isEmpty());
        const std::lock_guard guard(calls->lock);
        QCOMPARE(calls->hostNameCalls, 2);
        QCOMPARE(calls->bufferLengths, (std::vector<std::size_t>{256, 256}));
        const std::vector<std::string> expectedNames =
            row.askedName.isNull() ? std::vector<std::string>{}
                                   : std::vector<std::string>(2, row.askedName.toStdString());
        QCOMPARE(calls->resolvedNames, expectedNames);
    }

    void failingHostNameCallReportsOnlyToAnAssignedErrorEvent() {
        auto calls = std::make_shared<Calls>();
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        QVERIFY(!form.TcpClient1.OnError);
        form.TcpClient1.hostNameCall = hostNameDouble(calls, -1, "pc", EINVAL);
        clickEnter(form);
        QVERIFY(host.errors.isEmpty());

        web::TTcpClient client;
        client.hostNameCall = hostNameDouble(calls, -1, "pc", EINVAL);
        std::vector<std::pair<web::TTcpClient*, int>> reports;
        client.OnError = [&](web::TTcpClient& sender, int code) {
            reports.emplace_back(&sender, code);
        };
        QCOMPARE(client.localHostName(), std::string());
        QCOMPARE(reports, (std::vector<std::pair<web::TTcpClient*, int>>{{&client, EINVAL}}));

        client.hostNameCall = hostNameDouble(calls, 0, "pc");
        QCOMPARE(client.localHostName(), std::string("pc"));
        QCOMPARE(reports.size(), std::size_t(1));
    }

    void loginWindowClientKeepsItsDefaults() {
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        clickEnter(form);
        const web::TTcpClient& client = form.TcpClient1;
        QVERIFY(!client.Active);
        QVERIFY(client.BlockMode == web::TBlockMode::bmBlocking);
        QVERIFY(client.RemoteHost.empty());
        QVERIFY(client.RemotePort.empty());
        QVERIFY(!client.OnError);
    }

    void fieldsMakeNoDifference_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("as created") << QString() << QStringLiteral("Edit2");
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("account typed") << QStringLiteral("иван") << QStringLiteral("секрет");
        QTest::newRow("addresses typed")
            << QStringLiteral("127.0.0.1") << QStringLiteral("10.0.0.1");
        QTest::newRow("long text") << QString(500, QChar('x')) << QString(500, QChar('y'));
    }
    void fieldsMakeNoDifference() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        struct {
            IPv4Address first;
            QStringList messages;
        } const cases[] = {{{127, 0, 0, 1}, {kNoConnection}}, {{10, 1, 2, 3}, {}}};
        for (const auto& answer : cases) {
            auto calls = std::make_shared<Calls>();
            FakeHost host;
            Settings settings;
            TForm1 form(host, settings);
            form.TcpClient1.hostNameCall = hostNameDouble(calls, 0, "pc");
            form.TcpClient1.resolver =
                resolverDouble(calls, {ResolverAnswer::Replies, {answer.first}});
            field(form, "Edit1")->setText(login);
            field(form, "Edit2")->setText(password);
            clickEnter(form);
            QCOMPARE(host.messages, answer.messages);
            QVERIFY(host.errors.isEmpty());
            QCOMPARE(calls->resolvedNames, std::vector<std::string>{"pc"});
            QCOMPARE(field(form, "Edit1")->text(), login);
            QCOMPARE(field(form, "Edit2")->text(), password);
        }
    }

    void everyClickQueriesAgain() {
        auto calls = std::make_shared<Calls>();
        auto firstAddresses = std::make_shared<std::vector<IPv4Address>>(
            std::vector<IPv4Address>{{127, 0, 0, 1}, {10, 0, 0, 7}, {127, 0, 0, 1}});
        auto nextAnswer = std::make_shared<std::size_t>(0);
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        form.TcpClient1.hostNameCall = hostNameDouble(calls, 0, "pc");
        form.TcpClient1.resolver = [=](const std::string&) -> LookupReply {
            return LookupReply{0, 0, {firstAddresses->at((*nextAnswer)++)}};
        };
        clickEnter(form);
        QCOMPARE(host.messages.size(), 1);
        clickEnter(form);
        QCOMPARE(host.messages.size(), 1);
        clickEnter(form);
        QCOMPARE(host.messages, (QStringList{kNoConnection, kNoConnection}));
        QCOMPARE(calls->hostNameCalls, 3);
    }

    // A lookup given up on keeps running; it must finish without touching the client or the
    // window that started it.
    void abandonedLookupOutlivesItsClient() {
        std::promise<void> release;
        auto calls = std::make_shared<Calls>();
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> lookupAlive = token;
        {
            auto client = std::make_unique<web::TTcpClient>();
            client->hostNameCall = hostNameDouble(calls, 0, "pc");
            web::NameLookup hanging =
                resolverDouble(calls, {ResolverAnswer::Hangs, {}}, release.get_future().share());
            client->resolver = [hanging, token](const std::string& name) { return hanging(name); };
            token.reset();
            client->lookupTimeLimit = kShortLimit;
            QCOMPARE(client->localAddress(), std::string());
        }
        QVERIFY(!lookupAlive.expired());
        release.set_value();
        QVERIFY(QTest::qWaitFor([&] { return lookupAlive.expired(); }, 5000));
    }

    // The real host-name call and resolver: the message shows exactly when this machine's own
    // host name resolves first to 127.0.0.1.
    void thisMachine() {
        const MachineOutcome expected = machineOutcome();
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        clickEnter(form);
        const bool message = expected.localAddress == "127.0.0.1";
        qInfo("host name \"%s\", first address \"%s\", message %s", expected.hostName.c_str(),
              expected.firstAddress.c_str(), message ? "shown" : "not shown");
        QCOMPARE(form.TcpClient1.localHostName(), expected.hostName);
        QCOMPARE(form.TcpClient1.localAddress(), expected.localAddress);
        QCOMPARE(host.messages, message ? QStringList{kNoConnection} : QStringList{});
        QVERIFY(host.errors.isEmpty());
    }
};

QTEST_MAIN(TestConnectionCheck)
#include "tst_connectioncheck.moc"
