#pragma once
// Reading a device password for kova-list-cli: from the terminal without echo, or as the first
// line of standard input when that is a pipe or a file.

#include <QString>

#include <optional>

// prompt goes to standard error, and only when standard input is a terminal.
std::optional<QString> ReadPasswordFromStdin(const QString& prompt);
