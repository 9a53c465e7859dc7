// The failure kinds of the HTTP client. Each carries the message a user sees, as single-byte text.
#pragma once

#include <exception>
#include <string>

namespace web {

class EIdException : public std::exception {
public:
    explicit EIdException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// A sockets failure: "Socket Error # N" CR LF and the description of N.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(int errorCode, std::string message)
        : EIdException(std::move(message)), errorCode_(errorCode) {}
    int errorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

class EIdConnClosedGracefully : public EIdException {
public:
    EIdConnClosedGracefully() : EIdException("Connection Closed Gracefully.") {}
};

// A reply that is not a success; the message is the status line as received.
class EIdHTTPProtocolException : public EIdException {
public:
    EIdHTTPProtocolException(std::string statusLine, int statusCode, std::string body)
        : EIdException(std::move(statusLine)), statusCode_(statusCode), body_(std::move(body)) {}
    int statusCode() const noexcept { return statusCode_; }
    const std::string& body() const noexcept { return body_; }

private:
    int statusCode_;
    std::string body_;
};

class EIdReadTimeout : public EIdException {
public:
    EIdReadTimeout() : EIdException("Read Timeout") {}
};

class EIdReadLnMaxLineLengthExceeded : public EIdException {
public:
    EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
};

class EIdIOHandlerPropInvalid : public EIdException {
public:
    EIdIOHandlerPropInvalid() : EIdException("IOHandler value is not valid") {}
};

class EIdUnknownProtocol : public EIdException {
public:
    EIdUnknownProtocol() : EIdException("") {}
};

} // namespace web
