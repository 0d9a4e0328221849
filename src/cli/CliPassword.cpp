#include "cli/CliPassword.h"

#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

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
    if (isatty(STDIN_FILENO)) {
        const QByteArray p = prompt.toUtf8();
        std::fputs(p.constData(), stderr);
        std::fflush(stderr);
        termios old{};
        const bool haveTerm = tcgetattr(STDIN_FILENO, &old) == 0;
        if (haveTerm) {
            termios quiet = old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
        ok = readLine(line);
        if (haveTerm)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    } else {
        ok = readLine(line);
    }
    if (!ok)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString password = QString::fromStdString(line);
    // Don't leave the clear text in a buffer that outlives the call.
    std::fill(line.begin(), line.end(), '\0');
    return password;
}
