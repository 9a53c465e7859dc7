// Reading Set-Cookie values: which are ignored, what name, value and attributes the others give,
// and when the cookie they give expires.
#include "SetCookie.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <string>

using Clock = web::CookieClock;
using namespace std::chrono_literals;

namespace {

// 2024-03-01 12:00:00 UTC.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1709294400));

// Whole seconds are enough for the dates in these tests, and they make the expected numbers
// independent of how fine the clock's own tick is.
qint64 secondsSinceEpoch(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// The parsed cookie in one line, only what is set: "a=1 domain=x path=/p secure max-age=5
// expires=1445412480", or "ignored".
QByteArray describe(const std::optional<web::SetCookie>& cookie) {
    // A cookie's text always contains the "=" put in below, so no cookie can be mistaken for this
    // word.
    if (!cookie)
        return "ignored";
    QByteArray text = QByteArray::fromStdString(cookie->name + "=" + cookie->value);
    // An empty domain or path counts as not set and leaves no trace, which is why "a=1;
    // Domain=x.test; Domain=." is expected as plain "a=1".
    if (!cookie->domain.empty())
        text += " domain=" + QByteArray::fromStdString(cookie->domain);
    if (!cookie->path.empty())
        text += " path=" + QByteArray::fromStdString(cookie->path);
    if (cookie->secure)
        text += " secure";
    // The largest count of seconds stands for a Max-Age too big to hold and is shown as a word.
    // That keeps it apart from 9223372036854775806, one below the 64-bit limit, which must come
    // through as a number.
    if (cookie->maxAge)
        text += *cookie->maxAge == std::chrono::seconds::max()
                    ? QByteArray(" max-age=max")
                    : " max-age=" + QByteArray::number(qint64(cookie->maxAge->count()));
    if (cookie->expires)
        text += " expires=" + QByteArray::number(secondsSinceEpoch(*cookie->expires));
    return text;
}

// Cuts spaces and tabs only, from both ends: " \ta " has its first and last other character at
// index 2, so one character is taken. Text with nothing else in it must return early, since substr
// throws when it is given npos as its start.
std::string plainTrimmed(const std::string& text) {
    const auto from = text.find_first_not_of(" \t");
    if (from == std::string::npos)
        return {};
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

// Changes A to Z alone, whatever the locale, so bytes of 0x80 and over keep their value.
std::string plainLowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The same reading written plainly, a step of the rules at a time on copies, to hold the
// program's one pass over the bytes to.
std::optional<web::SetCookie> plainParse(const std::string& text) {
    // The limit is on the whole text, attributes included: 4096 bytes are read and 4097 are
    // refused.
    if (text.size() > 4096)
        return std::nullopt;
    // One control character anywhere, even in an unknown attribute, refuses the whole value. The
    // cast matters where char is signed: bytes of 0x80 and over would be negative there and count
    // as below 0x20.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return std::nullopt;
    // With no ";" pairEnd is npos, substr then takes the whole text as the pair, and the attribute
    // loop below does not run.
    const std::size_t pairEnd = text.find(';');
    const std::string pair = text.substr(0, pairEnd);
    // The search is within the pair, so "a; b=1" is refused although it has a "=" later. The first
    // "=" splits: "a=b=c" gives the value "b=c".
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    web::SetCookie cookie;
    cookie.name = plainTrimmed(pair.substr(0, equals));
    cookie.value = plainTrimmed(pair.substr(equals + 1));
    // Tested after trimming, so a name made of spaces is refused like a missing one. An empty
    // value is allowed.
    if (cookie.name.empty())
        return std::nullopt;
    // `from` is the index of the ";" before the attribute being read. In "a=1; Secure" it starts
    // at 3, the attribute is " Secure", and the next search finds npos, which ends the loop. After
    // a trailing ";" the attribute is simply empty and matches no name.
    std::size_t from = pairEnd;
    while (from != std::string::npos) {
        const std::size_t to = text.find(';', from + 1);
        const std::string attribute =
            text.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
        // Moved on before the attribute is looked at, because the `continue` in the max-age branch
        // would otherwise read the same attribute for ever.
        from = to;
        const std::size_t split = attribute.find('=');
        const std::string name = plainLowerCase(plainTrimmed(attribute.substr(0, split)));
        // An attribute without "=" needs its own case: npos + 1 wraps to 0, and substr would hand
        // back the whole attribute as its value.
        const std::string value =
            split == std::string::npos ? std::string() : plainTrimmed(attribute.substr(split + 1));
        if (name == "path") {
            // The last Path decides even when it is unusable: "Path=/a; Path=x" ends with no path,
            // not with "/a".
            cookie.path = value.starts_with('/') ? value : std::string();
        } else if (name == "domain") {
            // An empty Domain leaves an earlier one alone, but "." becomes empty once its dot is
            // cut and so clears it. One leading dot is removed; trailing dots stay.
            if (!value.empty())
                cookie.domain = plainLowerCase(value.front() == '.' ? value.substr(1) : value);
        } else if (name == "secure") {
            // The value is not looked at, so "secure=no" sets the flag too.
            cookie.secure = true;
        } else if (name == "expires") {
            Clock::time_point date;
            // The rules for dates are not written out again here: the program's own function reads
            // them. The date is taken only when it returns true, so "Expires=never" keeps an
            // earlier expiry.
            if (web::parseCookieDate(value, date))
                cookie.expires = date;
        } else if (name == "max-age") {
            const bool negative = value.starts_with('-');
            const std::string digits = negative ? value.substr(1) : value;
            // Skips the attribute and keeps an earlier Max-Age. A lone "-" leaves no digits, and
            // "+5", "1 0" and "soon" contain something other than a digit.
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::uint64_t seconds = 0;
            bool tooLarge = false;
            for (const char digit : digits) {
                seconds = seconds * 10 + std::uint64_t(digit - '0');
                tooLarge =
                    tooLarge || seconds > std::uint64_t(std::numeric_limits<std::int64_t>::max());
            }
            // The sign is looked at first, so a negative number gives 0 however many digits it
            // has.
            cookie.maxAge = negative   ? std::chrono::seconds(0)
                            : tooLarge ? std::chrono::seconds::max()
                                       : std::chrono::seconds(std::int64_t(seconds));
        }
    }
    return cookie;
}

} // namespace

// Checks the reading of Set-Cookie values from two sides. The parses and givesExpiry tables state
// expected results by hand, while the two "Anywhere" tests build many inputs by moving bytes
// about. separatorsAnywhere takes its expected results from plainParse and also checks a view that
// is read into repeatedly.
class SetCookieTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void givesExpiry_data();
    void givesExpiry();
    void controlCharacterAnywhere_data();
    void controlCharacterAnywhere();
    void separatorsAnywhere_data();
    void separatorsAnywhere();
};

void SetCookieTest::parses_data() {
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QByteArray>("parsed");

    // The input is a QByteArray and not a C string so that a row can hold a zero byte. Such a row
    // must pass its length, as "zero byte" does with 4.
    struct Case {
        const char* name;
        QByteArray setCookie;
        QByteArray parsed;
    };
    const Case cases[] = {
        // The name and value.
        {"plain", "a=1", "a=1"},
        {"spaces and tabs around name and value", " \ta = b c\t ; Path=/", "a=b c path=/"},
        {"empty value", "a=", "a="},
        {"= inside the value", "a=b=c", "a=b=c"},
        {"tab inside the value", "a=1\t2", "a=1\t2"},
        {"high bytes kept", "a=\xCF\xF0", "a=\xCF\xF0"},
        {"no =", "novalue", "ignored"},
        {"= only after the first ;", "a; b=1", "ignored"},
        {"empty name", "=1", "ignored"},
        {"name of spaces", "  =1", "ignored"},
        {"empty", "", "ignored"},
        {"carriage return", "a=1\rX: y", "ignored"},
        {"line feed in an attribute", "a=1; Path=/\n", "ignored"},
        {"zero byte", QByteArray("a=1\0", 4), "ignored"},
        {"delete character", "a=\x7F", "ignored"},
        {"4096 bytes", "a=" + QByteArray(4094, 'v'), "a=" + QByteArray(4094, 'v')},
        {"4097 bytes", "a=" + QByteArray(4095, 'v'), "ignored"},
        // Domain.
        {"domain in lower case without the leading dot", "a=1; domain=.Example.COM",
         "a=1 domain=example.com"},
        {"domain keeps its trailing dots", "a=1; Domain=co.uk..", "a=1 domain=co.uk.."},
        {"empty domain ignored", "a=1; Domain=x.test; Domain=", "a=1 domain=x.test"},
        {"domain of one dot clears an earlier one", "a=1; Domain=x.test; Domain=.", "a=1"},
        {"last domain counts", "a=1; Domain=x.test; Domain=y.test", "a=1 domain=y.test"},
        // Path.
        {"path", "a=1; Path=/a/b", "a=1 path=/a/b"},
        {"path trimmed", "a=1; Path = /a b ", "a=1 path=/a b"},
        {"path not starting with /", "a=1; Path=x", "a=1"},
        {"relative path after a good one", "a=1; Path=/a; Path=x", "a=1"},
        {"good path after a relative one", "a=1; Path=x; Path=/a", "a=1 path=/a"},
        // Secure and the rest.
        {"secure", "a=1; Secure", "a=1 secure"},
        {"secure with a value", "a=1; secure=no", "a=1 secure"},
        {"attribute names in any case", "a=1; PATH=/p; dOmAiN=h.test; SECURE; max-AGE=7",
         "a=1 domain=h.test path=/p secure max-age=7"},
        {"unknown attributes and empty ones", "a=1;; HttpOnly; SameSite=Lax; ;=x", "a=1"},
        // Max-Age.
        {"max-age", "a=1; Max-Age=100", "a=1 max-age=100"},
        {"max-age 0", "a=1; Max-Age=0", "a=1 max-age=0"},
        {"max-age of zeros", "a=1; Max-Age=000", "a=1 max-age=0"},
        {"negative max-age", "a=1; Max-Age=-5", "a=1 max-age=0"},
        {"negative zero max-age", "a=1; Max-Age=-0", "a=1 max-age=0"},
        {"max-age with a plus", "a=1; Max-Age=+5", "a=1"},
        {"max-age of a minus only", "a=1; Max-Age=-", "a=1"},
        {"max-age not a number", "a=1; Max-Age=soon", "a=1"},
        {"max-age with a space inside", "a=1; Max-Age=1 0", "a=1"},
        {"empty max-age", "a=1; Max-Age=", "a=1"},
        {"max-age over 64 bits", "a=1; Max-Age=99999999999999999999999", "a=1 max-age=max"},
        {"max-age just under 64 bits", "a=1; Max-Age=9223372036854775806",
         "a=1 max-age=9223372036854775806"},
        {"invalid max-age leaves the earlier one", "a=1; Max-Age=100; Max-Age=x",
         "a=1 max-age=100"},
        {"last max-age counts", "a=1; Max-Age=100; Max-Age=5", "a=1 max-age=5"},
        // Expires.
        {"expires", "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "a=1 expires=1445412480"},
        {"expires not a date", "a=1; Expires=tomorrow", "a=1"},
        {"invalid expires leaves the earlier one",
         "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Expires=never", "a=1 expires=1445412480"},
        {"expires and max-age both kept", "a=1; Max-Age=10; Expires=Wed, 21 Oct 2015 07:28:00 GMT",
         "a=1 max-age=10 expires=1445412480"},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << c.setCookie << c.parsed;
}

// Comparing one line of text covers every field at once: an attribute that should not have been
// set shows up as an extra word.
void SetCookieTest::parses() {
    QFETCH(QByteArray, setCookie);
    QTEST(describe(web::parseSetCookie(setCookie.toStdString())), "parsed");
}

// Expiry is worked out against the fixed kNow, 12:00:00 on 1 March 2024, so an Expires of 12:01:00
// that day is 60 seconds on whenever the test runs.
void SetCookieTest::givesExpiry_data() {
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QByteArray>("expiry"); // seconds after now, "session", "never" or "past"

    QTest::newRow("session cookie") << QByteArray("a=1") << QByteArray("session");
    QTest::newRow("max-age") << QByteArray("a=1; Max-Age=100") << QByteArray("100");
    QTest::newRow("max-age of a century")
        << QByteArray("a=1; Max-Age=3200000000") << QByteArray("3200000000");
    // One second more than the row above is expected to turn a counted expiry into one that never
    // comes, which pins the limit at 3200000000 seconds.
    QTest::newRow("max-age beyond a century")
        << QByteArray("a=1; Max-Age=3200000001") << QByteArray("never");
    QTest::newRow("max-age over 64 bits")
        << QByteArray("a=1; Max-Age=99999999999999999999999") << QByteArray("never");
    QTest::newRow("max-age 0") << QByteArray("a=1; Max-Age=0") << QByteArray("past");
    QTest::newRow("negative max-age") << QByteArray("a=1; Max-Age=-1") << QByteArray("past");
    QTest::newRow("expires") << QByteArray("a=1; Expires=Fri, 01 Mar 2024 12:01:00 GMT")
                             << QByteArray("60");
    // Max-Age wins over Expires although it comes second: the answer is 5, not the 60 that the
    // date alone gives.
    QTest::newRow("max-age before expires")
        << QByteArray("a=1; Expires=Fri, 01 Mar 2024 12:01:00 GMT; Max-Age=5") << QByteArray("5");
    QTest::newRow("expires after the clock's range")
        << QByteArray("a=1; Expires=Fri, 31 Dec 9999 23:59:59 GMT") << QByteArray("never");
}

void SetCookieTest::givesExpiry() {
    QFETCH(QByteArray, setCookie);
    const std::optional<web::SetCookie> cookie = web::parseSetCookie(setCookie.toStdString());
    // Stops the row here if the value was refused, since the next line dereferences the optional.
    QVERIFY(cookie);
    const std::optional<Clock::time_point> expiry = web::expiryOf(*cookie, kNow);
    // The special answers are sorted out before any subtraction. "past" asks for a time more than
    // 100 years of 365 days before now, so a cookie expiring at the present moment would show as 0
    // and fail the Max-Age=0 row.
    QByteArray shown;
    if (!expiry)
        shown = "session";
    else if (*expiry == web::cookieTimeNever())
        shown = "never";
    else if (*expiry < kNow - std::chrono::hours(24 * 365 * 100))
        shown = "past";
    else
        shown = QByteArray::number(secondsSinceEpoch(*expiry) - secondsSinceEpoch(kNow));
    QTEST(shown, "expiry");
}

void SetCookieTest::controlCharacterAnywhere_data() {
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<bool>("ignored");

    // One byte put in every place after the "=" of a 32-byte value, so that it falls at the
    // start, the middle and the end of each eight-byte stretch and in the short rest. Control
    // characters other than the tab make the whole value ignored; the tab, the space, the tilde
    // and bytes of 0x80 and over do not.
    struct Byte {
        const char* name;
        char byte;
        bool ignored;
    };
    // The casts are needed where char is signed: a braced initializer does not accept the
    // constants 0x80 and 0xff as a char there.
    const Byte bytes[] = {
        {"NUL", '\x00', true},       {"SOH", '\x01', true},       {"BS", '\x08', true},
        {"LF", '\n', true},          {"US", '\x1f', true},        {"DEL", '\x7f', true},
        {"tab", '\t', false},        {"space", ' ', false},       {"tilde", '~', false},
        {"0x80", char(0x80), false}, {"0xff", char(0xff), false},
    };
    const QByteArray value = "a=vvvvvvvvvvvvvvvvvvvvv; Path=/x";
    // Places start at 2 to leave "a=" whole, so a row can be refused only for its control
    // character and not for a missing name or "=".
    for (const Byte& b : bytes)
        for (int at = 2; at < value.size(); ++at) {
            // A new copy for each row keeps the inserted byte the only difference from the
            // original value.
            QByteArray setCookie = value;
            setCookie[at] = b.byte;
            QTest::addRow("%s at %d", b.name, at) << setCookie << b.ignored;
        }
}

// Reads the same bytes twice, as a string of their own and from three bytes into a longer one, and
// expects the same verdict.
void SetCookieTest::controlCharacterAnywhere() {
    QFETCH(QByteArray, setCookie);
    QFETCH(bool, ignored);
    const std::string text = setCookie.toStdString();
    QCOMPARE(!web::parseSetCookie(text).has_value(), ignored);
    // And with the value not starting where a word of memory does.
    const std::string shifted = "xyz" + text;
    // `shifted` is a named string because the view points into its characters, which must live
    // until the parse is done.
    QCOMPARE(!web::parseSetCookieView(std::string_view(shifted).substr(3)).has_value(), ignored);
}

void SetCookieTest::separatorsAnywhere_data() {
    QTest::addColumn<QByteArray>("front");  // before the name
    QTest::addColumn<QByteArray>("middle"); // between the name and the value
    QTest::addColumn<QByteArray>("attributes");

    // Each row is read with names of 1 to 18 bytes and values of 0 to 56, so that every ";",
    // "=", space and tab falls in every place of each sixteen bytes looked at together, in the
    // last sixteen (which overlap those before), in values shorter than sixteen, and on both
    // sides of 64 bytes, up to which a value's marks are found all at once.
    struct Case {
        const char* name;
        QByteArray front;
        QByteArray middle;
        QByteArray attributes;
    };
    // A row's text is front, a run of "n", middle, a run of "v", then the attributes. The row "=
    // twice in the pair" with sizes 1 and 2 gives "n==vv; Path=/p=q", read as name "n", value
    // "=vv" and path "/p=q". Where middle is empty the two runs join, so without a "=" before the
    // first ";" the text must be ignored.
    const Case cases[] = {
        {"pair alone", "", "=", ""},
        {"path", "", "=", "; Path=/p"},
        {"spaces and tabs around everything", " \t", " \t= \t", " \t; \tPath \t= \t/a b\t ; "},
        {"no = in the pair", "", "", "; Path=/p"},
        {"= only in an attribute", "", "", "; a=b"},
        {"= twice in the pair", "", "==", "; Path=/p=q"},
        {"name of spaces", " ", "", "=v; Path=/"},
        {"many separators together", "", "=", ";;;;;;;;;;;;;;;;;;;;=;=;==;Secure;;;"},
        {"attributes in any case", "", "=",
         "; pATH=/a;DOMAIN=.Example.TEST ;secure;MAX-AGE=-1;max-age=12"},
        {"attribute names one byte off", "", "=",
         "; Pat=/a; Paths=/b; Domai=x; Secures; Max_Age=5"},
        // Bytes that differ from a name's letter or "-" in bit 0x20 alone, or in another bit.
        {"attribute names one bit off", "", "=",
         "; PAtH=/b; P!th=/a; MAX-age=6; Maxmage=5; Dom`in=x.test; Doma\xE9n=y; Secur\xE5"},
        {"expires", "", "=", "; Expires=Wed, 21 Oct 2015 07:28:00 GMT;Max-Age=x"},
        {"empty and unknown attributes", "", "=", ";; HttpOnly; SameSite=Lax; ;=x; ="},
        {"high bytes", "\xCF", "=\xF0", "; Path=/\xE9"},
        {"control character at the end", "", "=", "; Path=/\x01"},
        {"control character in the name", "\x7F", "=", ""},
        {"trailing ;", "", "=", ";"},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << c.front << c.middle << c.attributes;
}

// Makes two comparisons for each pair of sizes: parseSetCookie against plainParse, and a reused
// view against a fresh one.
void SetCookieTest::separatorsAnywhere() {
    QFETCH(QByteArray, front);
    QFETCH(QByteArray, middle);
    QFETCH(QByteArray, attributes);
    // One view read into again and again holds what a new one does: after a value with every
    // attribute, after the same value, and for a value of another pair with the same attributes
    // (whose reading keeps what was read of them), its stretches all in the value it read last.
    web::SetCookieView reused;
    // Sets all five attributes, so one that the next reading forgets to reset is seen when that
    // text lacks it.
    const std::string everything = "x=y; Domain=d.test; Path=/q; Secure; Max-Age=9; Expires=Wed, "
                                   "21 Oct 2015 07:28:00 GMT";
    const auto readsAsNew = [&reused](const std::string& text) {
        const std::optional<web::SetCookieView> fresh = web::parseSetCookieView(text);
        // Both forms must agree on whether the text is refused. After a refusal the fields of the
        // reused view are not compared.
        if (web::parseSetCookieView(text, reused) != fresh.has_value())
            return false;
        if (!fresh)
            return true;
        // Equal string_views may point at different memory, so == alone would accept a stretch
        // left over from an earlier text with the same characters. An empty part has no characters
        // to point at and is let through.
        const auto inText = [&text](std::string_view part) {
            return part.empty() || (part.data() >= text.data() &&
                                    part.data() + part.size() <= text.data() + text.size());
        };
        return reused.name == fresh->name && reused.value == fresh->value &&
               reused.domain == fresh->domain && reused.path == fresh->path &&
               reused.secure == fresh->secure && reused.maxAge == fresh->maxAge &&
               reused.expires == fresh->expires && inText(reused.name) && inText(reused.value) &&
               inText(reused.domain) && inText(reused.path);
    };
    // 18 name sizes times 57 value sizes make 1026 texts for each row.
    for (int nameSize = 1; nameSize <= 18; ++nameSize)
        for (int valueSize = 0; valueSize <= 56; ++valueSize) {
            const QByteArray setCookie = front + QByteArray(nameSize, 'n') + middle +
                                         QByteArray(valueSize, 'v') + attributes;
            const std::string text = setCookie.toStdString();
            const QByteArray expected = describe(plainParse(text));
            if (describe(web::parseSetCookie(text)) != expected)
                QFAIL(qPrintable("\"" + setCookie + "\": " + describe(web::parseSetCookie(text)) +
                                 ", not " + expected));
            // Puts "o=p" before the same attributes: "n=vv; Path=/p" gives "o=p; Path=/p". A text
            // without ";" gives "o=p" alone.
            const std::size_t pairEnd = text.find(';');
            const std::string otherPair =
                "o=p" + (pairEnd == std::string::npos ? std::string() : text.substr(pairEnd));
            // Each text starts from a view with every attribute set, whatever the previous sizes
            // left in it.
            QVERIFY(web::parseSetCookieView(everything, reused));
            // The order matters: the text after a full cookie, the same text again, another pair
            // with its attributes, the full cookie once more, then that other pair straight after
            // it. A failure names the text read last.
            for (const std::string* value : {&text, &text, &otherPair, &everything, &otherPair})
                if (!readsAsNew(*value))
                    QFAIL(qPrintable("\"" + setCookie + "\", then \"" +
                                     QByteArray::fromStdString(*value) +
                                     "\": not read as into a new view"));
        }
}

// No GUI is needed for parsing text, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(SetCookieTest)
#include "tst_setcookie.moc"
