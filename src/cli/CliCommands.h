#pragma once
// The commands of kova-list-cli. They work on the state folder and the devices through the same
// units as the window; results go to `out`, messages to `err`, and the exit status is returned.

#include <QString>
#include <QStringList>

#include <functional>
#include <iosfwd>
#include <optional>

namespace KovaCli {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct CliIo {
    std::ostream& out;  // results: one line per device or file, summaries, JSON objects
    std::ostream& err;  // messages for the operator
    // The password of a device being added: from standard input, or asked for on the terminal
    // without echo. nullopt when none could be read.
    std::function<std::optional<QString>(const QString& prompt)> readPassword;
};

// args: the words after the program name.
int RunCli(const QStringList& args, CliIo& io);

}  // namespace KovaCli
