// What the agent and the set-up tool print on a terminal: help, version, what an option did and
// error lines, each made safe for the terminal (TerminalText.h) and written in the encoding the
// stream takes; on Windows also the caller's console.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// The text as the program writes it to a terminal, in UTF-8: control characters as escapes; line
// feeds stay line breaks unless oneLine.
QByteArray forTerminal(const QString& text, bool oneLine);

// Writes UTF-8 text to the stream. A Windows console gets it as UTF-16, whatever its code page;
// a pipe, a file or a POSIX terminal gets the UTF-8 bytes.
void writeText(std::FILE* stream, const QByteArray& utf8);

// The text, line feeds kept, on the stream: help, version, what an option did.
void printText(std::FILE* stream, const QString& text);

// One line on standard error, "program: text"; control characters and line breaks in the text
// become escapes, so that it stays one line and cannot drive the terminal.
void printErrorLine(const QString& program, const QString& text);

// The agent's error line: printErrorLine for "kvilon-agent".
void printError(const QString& text);

// Flushes standard output and returns `code`, or 1 after a line through `printError` when the
// output did not reach its reader (a full disk, a closed pipe).
int withStandardOutputChecked(int code, void (*printError)(const QString& text));

// Lets the options' output and the password prompt reach the terminal the program was started
// from. A Windows window program has no console of its own; elsewhere this does nothing.
void useCallersConsole();
