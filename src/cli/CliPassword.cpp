/*
 * Reads one line of standard input as a password and returns it without its line ending. When
 * standard input is a terminal, the prompt goes to standard error and echo is switched off for the
 * read: on Windows through the console mode, elsewhere through termios. The old mode is put back
 * right after the read. From a pipe or a file, the first line is read with no prompt and no mode
 * change. Both platform branches end in the shared readLine, the carriage-return strip and the
 * wipe of the byte buffer.
 */
#include "cli/CliPassword.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Reads up to a newline, which is not kept. Returns false only when end of input comes before any
// character. A last line with no newline still counts: "abc" then end of input gives true and
// "abc".
bool readLine(std::string& line)
{
    line.clear();
    int ch;
    bool any = false;
    while ((ch = std::getchar()) != EOF) {
        any = true;
        if (ch == '\n')
            return true;
        line.push_back(static_cast<char>(ch));
    }
    return any;
}

}  // namespace

std::optional<QString> ReadPasswordFromStdin(const QString& prompt)
{
    std::string line;
    bool ok = false;
#ifdef _WIN32
    // The console's echo is switched off for the password, as the terminal's is on Linux.
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD oldMode = 0;
    if (_isatty(_fileno(stdin)) && GetConsoleMode(console, &oldMode)) {
        const QByteArray p = prompt.toUtf8();
        std::fputs(p.constData(), stderr);
        std::fflush(stderr);
        SetConsoleMode(console, oldMode & ~DWORD(ENABLE_ECHO_INPUT));
        ok = readLine(line);
        SetConsoleMode(console, oldMode);
        // Echo was off when Enter was pressed, so the newline is written by hand to end the
        // prompt's line.
        std::fputs("\n", stderr);
    } else {
        ok = readLine(line);
    }
#else
    if (isatty(STDIN_FILENO)) {
        const QByteArray p = prompt.toUtf8();
        std::fputs(p.constData(), stderr);
        std::fflush(stderr);
        termios old{};
        const bool haveTerm = tcgetattr(STDIN_FILENO, &old) == 0;
        if (haveTerm) {
            termios quiet = old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // ECHONL still echoes the newline while the characters stay hidden, so the cursor
            // leaves the prompt's line.
            quiet.c_lflag |= ECHONL;
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
        ok = readLine(line);
        if (haveTerm)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    } else {
        ok = readLine(line);
    }
#endif
    // nullopt means input ended before any character. An empty line still gives a password, an
    // empty one.
    if (!ok)
        return std::nullopt;
    // A CRLF line ending leaves a '\r' behind: "secret\r\n" is read as "secret\r" and becomes
    // "secret".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString password = QString::fromStdString(line);
    // Don't leave the clear text in a buffer that outlives the call.
    std::fill(line.begin(), line.end(), '\0');
    return password;
}
