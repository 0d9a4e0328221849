#pragma once
// The window's own command-line options. --help and --version are answered before any window
// (or display connection) is made, so they work from a terminal, a package check or over ssh.

#include <QStringList>

#include <optional>
#include <ostream>

// The exit status when the arguments (without the program name) ask for --help or --version,
// after printing the answer; nullopt when the window should open.
std::optional<int> AnswerInfoOptions(const QStringList& args, std::ostream& out);

// The same for main()'s arguments, read before QApplication exists.
std::optional<int> AnswerInfoOptions(int argc, char** argv, std::ostream& out);

// Ties the running window to its installed desktop entry and themed icon.
void SetDesktopIdentity();
