// Failure kinds raised by the windows' own commands.
#pragma once

#include <QString>
#include <exception>
#include <string>

// A failure whose message is the program's own text (Unicode), shown in the error box.
class ECommandError : public std::exception {
public:
    explicit ECommandError(QString message)
        : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const char* what() const noexcept override { return utf8_.c_str(); }
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
    std::string utf8_;
};

// The silent kind: a command that raises it ends without any box.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
