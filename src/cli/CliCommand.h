#pragma once
// What each command of kova-list-cli declares about itself: name, usage, help, the options it
// takes and the words after it. The parser checks a command line against these declarations, and
// --help and the bash completion are made from them, so the three cannot drift apart.

#include <QString>
#include <QStringList>

#include <vector>

namespace KovaCli {

struct Context;

// What an option's value is: whether it takes one, and what the completion offers for it.
enum class ValueKind {
    Flag,    // takes no value
    Text,    // free text or a number: nothing to offer
    Folder,  // a folder
    File,    // a file
    Choice,  // one of the option's choices
};

// An option, declared once for every command that takes it.
struct OptionSpec {
    QString name;  // without the dashes: "max-time"
    ValueKind kind = ValueKind::Flag;
    QString valueName = {};    // how the help names the value: "SECONDS"
    QString help = {};         // hand-wrapped; the help indents the lines after the first
    QStringList choices = {};  // ValueKind::Choice: the values as they are typed
};

// What the words after a command's name are; decides what the completion offers for them.
enum class WordKind {
    None,       // the command takes no words
    Device,     // host names of the device list
    NewDevice,  // the address of a device that may not be in the list yet
    File,
    Text,
};

constexpr int kAnyCount = -1;

struct Words {
    WordKind kind = WordKind::None;
    QString name;  // "HOST", "FILE", "TEXT"
    int min = 0;
    int max = 0;  // kAnyCount: no limit
};

// An option as a command takes it; a help text given here replaces the option's own for this
// command (where the option means something narrower there).
struct OptionUse {
    QString name;
    QString help = {};
};

struct Command {
    QString name;   // "devices add", "send", ...
    QString usage;  // after the program's name, as the first line of the help shows it
    QString help;   // what the command does, hand-wrapped
    std::vector<OptionUse> options;
    Words words;
    int (*run)(Context&) = nullptr;
};

// Every option, each once.
const std::vector<OptionSpec>& Options();
const OptionSpec* FindOption(const QString& name);
// The options every command takes (--state-dir, --json, --help).
const QStringList& CommonOptions();
// The options of the program alone, not of a command (--version).
const QStringList& ProgramOptions();
// The commands, in the order of the main help.
const std::vector<Command>& Commands();
const Command* FindCommand(const QString& name);

// The usage message for a command given `count` words after its name; empty when they fit.
QString WordCountProblem(const Command& command, qsizetype count);

}  // namespace KovaCli
