// The client instance: ties address splitting, request writing, the connection, the reply reader
// and the cookie store together, and applies the connection and outcome rules.
#include "TIdHTTP.h"

#include "Address.h"
#include "AsciiText.h"
#include "Connection.h"
#include "CookieStore.h"
#include "HostResolver.h"
#include "ReplyHead.h"
#include "ReplyReader.h"
#include "RequestWriter.h"
#include "SocketErrors.h"

#include <algorithm>

namespace web {

namespace {

// The start of a failing reply's body that its error carries.
constexpr std::size_t kKeptFailingBodySize = 64 * 1024;

// A request that may have met a connection the server closed while it lay idle.
bool isStaleConnectionFailure(const EIdException& failure) {
    if (dynamic_cast<const EIdConnClosedGracefully*>(&failure))
        return true;
    const auto* socketFailure = dynamic_cast<const EIdSocketError*>(&failure);
    return socketFailure && (isSocketError(*socketFailure, WsaError::ConnectionReset) ||
                             isSocketError(*socketFailure, WsaError::ConnectionAborted));
}

} // namespace

struct TIdHTTP::State {
    TIdHTTPLimits limits;
    TIdHTTPSettings settings;
    web::CookieStore cookies;
    web::Connection connection;
    std::string connectedHost; // lower case
    std::uint16_t connectedPort = 0;
    web::NameLookup lookup = web::systemLookup;
    // The last reply's head: its storage serves the next reply, so a large header block costs
    // its bytes once, not a fresh allocation on every request.
    web::ReplyHead lastReplyHead;
    // A reply's Set-Cookie values, kept for the next reply's.
    std::vector<std::string_view> setCookies;

    std::string request(bool post, const web::Address& address, std::string_view body);
    std::string exchange(bool post, const web::Address& address, const std::string& request,
                         web::ConnectionSource& source);
    void storeCookies(const web::ReplyHead& head, const web::Address& address);
};

std::string TIdHTTP::State::request(bool post, const web::Address& address, std::string_view body) {
    std::string cookieHeader;
    if (settings.AllowCookies) {
        const auto now = web::CookieStore::Clock::now();
        cookies.dropExpired(now);
        cookieHeader = cookies.headerFor(address.host, address.target, now);
    }
    web::RequestHead head;
    head.method = post ? "POST" : "GET";
    head.target = address.target;
    head.version = post ? std::string_view("HTTP/1.0") : std::string_view(settings.ProtocolVersion);
    head.keepAliveHeader = post;
    head.contentType = settings.Request.ContentType;
    head.contentLength =
        post ? static_cast<long long>(body.size()) : settings.Request.ContentLength;
    head.host = address.hostHeader;
    head.accept = settings.Request.Accept;
    head.userAgent = settings.Request.UserAgent;
    head.cookies = cookieHeader;
    const std::string bytes = web::writeRequest(head, body);

    // Every post travels on a fresh connection; a get reuses the open one only when it leads to
    // the same host and port and the server has neither closed it nor sent anything since.
    const std::string host = web::asciiLowerCase(address.host);
    if (connection.isOpen() &&
        (post || host != connectedHost || address.port != connectedPort || !connection.isQuiet()))
        connection.close();
    const bool reused = connection.isOpen();

    for (int attempt = 0;; ++attempt) {
        if (!connection.isOpen()) {
            const in_addr ip = web::resolveHost(address.host, limits.lookup, lookup);
            connection.open(ip, address.port, limits.connect);
            connectedHost = host;
            connectedPort = address.port;
        }
        web::ConnectionSource source(connection);
        try {
            return exchange(post, address, bytes, source);
        } catch (const EIdException& failure) {
            // A server may close an idle connection just as a request goes out on it. A get that
            // got no byte back is sent once more on a new connection; a post never twice.
            const bool retry = reused && !post && attempt == 0 && source.bytesReceived() == 0 &&
                               isStaleConnectionFailure(failure);
            if (!retry)
                throw;
        }
    }
}

std::string TIdHTTP::State::exchange(bool post, const web::Address& address,
                                     const std::string& request, web::ConnectionSource& source) {
    try {
        // A peer that sends a byte now and then never meets the idle limit; these two limits
        // end the header block and the whole reply however slowly they come.
        const web::Clock::time_point replyDeadline = web::deadlineAfter(limits.reply);
        source.setIdleLimit(limits.idle);
        source.setUntil(std::min(web::deadlineAfter(limits.headerBlock), replyDeadline));
        connection.sendAll(request, web::deadlineAfter(limits.idle));

        web::ReplyReader reader(source);
        reader.readHead(lastReplyHead);
        const web::ReplyHead& head = lastReplyHead;
        source.setUntil(replyDeadline);
        storeCookies(head, address);

        const bool success = web::isSuccess(head);
        if (success && head.cutShort)
            throw EIdException("Undefined situation");
        const web::BodyFraming framing =
            web::statusHasNoBody(head.statusCode) ? web::BodyFraming{} : web::bodyFramingOf(head);
        reader.setBodyLimit(limits.body);
        std::string body;
        bool bodyRead = true;
        if (success) {
            reader.readBody(framing, body);
        } else {
            // Nobody uses a failing reply's body: it is read only to keep the connection in step,
            // and thrown away as it comes.
            source.setIdleLimit(limits.failingBody);
            bodyRead = reader.discardBody(framing, body, kKeptFailingBodySize);
        }

        // Only a reply read to its exact end leaves the connection in step for the next request.
        // A 1xx other than 100 is followed by the real reply, and a reply with both a length and
        // chunking (RFC 9112 section 6.3) cannot be trusted to end where we think.
        const bool inStep = bodyRead && !head.cutShort &&
                            framing.kind != web::BodyFramingKind::UntilClose &&
                            !reader.reachedEndOfStream() && !reader.hasUnreadBytes() &&
                            !(head.statusCode >= 100 && head.statusCode <= 199) &&
                            !(head.find("Content-Length") && head.find("Transfer-Encoding"));
        if (!inStep || !web::replyAllowsKeepAlive(post, head))
            connection.close();
        if (!success)
            throw EIdHTTPProtocolException(head.statusLine, head.statusCode, std::move(body));
        return body;
    } catch (const EIdHTTPProtocolException&) {
        throw;
    } catch (...) {
        connection.close();
        throw;
    }
}

void TIdHTTP::State::storeCookies(const web::ReplyHead& head, const web::Address& address) {
    if (!settings.AllowCookies)
        return;
    const auto now = web::CookieStore::Clock::now();
    setCookies.clear();
    for (const auto& [name, value] : head.headers)
        if (web::equalsIgnoringCase(name, "Set-Cookie") ||
            web::equalsIgnoringCase(name, "Set-Cookie2"))
            setCookies.push_back(value);
    cookies.storeAll(setCookies, web::CookieStore::Request(address.host, address.target), now);
}

TIdHTTP::TIdHTTP() : state_(std::make_unique<State>()) {}
TIdHTTP::~TIdHTTP() = default;

std::string TIdHTTP::Get(const std::string& address) {
    return state_->request(false, web::splitAddress(address), {});
}

std::string TIdHTTP::Post(const std::string& address, const std::vector<std::string>& lines) {
    const web::Address target = web::splitAddress(address);
    std::string& contentType = state_->settings.Request.ContentType;
    if (contentType.empty() || web::equalsIgnoringCase(contentType, "text/html"))
        contentType = "application/x-www-form-urlencoded";
    return state_->request(true, target, web::buildFormBody(lines));
}

TIdHTTPLimits& TIdHTTP::limits() {
    return state_->limits;
}
const TIdHTTPSettings& TIdHTTP::settings() const {
    return state_->settings;
}

void TIdHTTP::setResolver(web::NameLookup lookup) {
    state_->lookup = std::move(lookup);
}

} // namespace web
