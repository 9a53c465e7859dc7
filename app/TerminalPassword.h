// Reading a password for --set-password: typed on the terminal without echo, or one line of
// standard input when that is not a terminal (a pipe, a file, a script).
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The most bytes a password line may hold before its line feed.
inline constexpr qsizetype kPasswordLineLimit = 4096;

// Prompts on standard error when standard input is a terminal. Returns the line without its line
// ending; throws ECommandError when standard input ends before a line is given or the line is
// longer than kPasswordLineLimit. Reads the descriptor itself, a byte at a time: nothing of the
// password stays in a stdio buffer, and nothing after its line is taken from the input.
QByteArray readPasswordLine(const QString& prompt);

// The password's MD5 digest as the service keeps it: of the password's Windows-1251 bytes, as
// its pages send them; 32 lower-case hexadecimal digits. Throws ECommandError for an empty
// password or one with a character Windows-1251 cannot hold.
QString passwordDigest(const QByteArray& line);

// The platform's part: when standard input is a terminal, shows the prompt on standard error and
// turns the echo off until the returned guard goes; otherwise shows nothing and returns none.
std::shared_ptr<void> promptWithEchoOff(const QString& prompt);

// The platform's part: the text of a password line. On POSIX systems the line is in the
// locale's encoding; on Windows it is UTF-8, as the console is read (UTF-16, turned into UTF-8)
// and as a pipe or a file must give it.
QString passwordLineText(const QByteArray& line);

// The platform's part: reads up to `size` bytes of standard input's descriptor, past any stdio
// buffer; 0 at its end, -1 when it cannot be read.
long readStandardInput(char* buffer, long size);
