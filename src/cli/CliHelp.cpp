/*
 * Builds the main help, each command's help and the bash completion script from the command and
 * option tables. Option lines go through optionLine, which lines up each option's text in a fixed
 * column and indents later lines to that column. BashCompletion replaces placeholders in a
 * template with one quoted entry per command and one per option that takes a value, with choice
 * values escaped by shellWord. Nothing here keeps state: each call reads the tables again.
 */
#include "cli/CliHelp.h"

#include "cli/CliContext.h"

namespace KovaCli {

using namespace Qt::StringLiterals;

namespace {

// The option column of the help: a label, then its text from this column on.
constexpr qsizetype kHelpColumn = 20;

QString optionLabel(const OptionSpec& option)
{
    // --help is the one option shown with its short form, -h.
    if (option.name == "help"_L1)
        return u"-h, --help"_s;
    QString label = u"--"_s + option.name;
    if (option.kind != ValueKind::Flag)
        label += u' ' + option.valueName;
    return label;
}

QString optionLine(const OptionSpec& option, const QString& help)
{
    const QString label = u"  "_s + optionLabel(option);
    // Pads the label to column 20, with at least 2 spaces. A 13-character label gets 7 spaces,
    // while a label of 19 characters or more gets exactly 2, which pushes its text past the
    // column.
    QString text = label + QString(qMax<qsizetype>(2, kHelpColumn - label.size()), u' ');
    const QStringList lines = help.split(u'\n');
    text += lines.first() + u'\n';
    // split always returns at least one element, so first() exists even for empty help. Later
    // lines are indented to the column.
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += QString(kHelpColumn, u' ') + lines[i] + u'\n';
    return text;
}

QString optionLines(const QStringList& names)
{
    QString text;
    // A name that has no option spec is skipped.
    for (const QString& name : names)
        if (const OptionSpec* option = FindOption(name))
            text += optionLine(*option, option->help);
    return text;
}

// A value as it is typed on the command line, then as it stands inside "..." in the script.
QString shellWord(const QString& value)
{
    QString typed;
    for (const QChar ch : value) {
        if (QStringView(u" \t;&|<>()$`\\\"'*?[]#~=%{}!").contains(ch))
            typed += u'\\';
        typed += ch;
    }
    QString quoted;
    for (const QChar ch : typed) {
        if (QStringView(u"\\\"$`").contains(ch))
            quoted += u'\\';
        quoted += ch;
    }
    return quoted;
}

QString dashed(const QStringList& names)
{
    QStringList words;
    for (const QString& name : names)
        words << u"--"_s + name;
    return words.join(u' ');
}

QString completionWords(const Words& words)
{
    switch (words.kind) {
    // A device word completes as "host" when max is 1 and as "hosts" otherwise. The other kinds
    // give an empty field.
    case WordKind::Device: return words.max == 1 ? u"host"_s : u"hosts"_s;
    case WordKind::File: return u"file"_s;
    case WordKind::None:
    case WordKind::NewDevice:
    case WordKind::Text: break;
    }
    return {};
}

QString completionValues(const OptionSpec& option)
{
    switch (option.kind) {
    // Folder and file options get the words @dirs and @files. Choice values are escaped and joined
    // by spaces. Flags and text give an empty field.
    case ValueKind::Folder: return u"@dirs"_s;
    case ValueKind::File: return u"@files"_s;
    case ValueKind::Choice: {
        QStringList words;
        for (const QString& choice : option.choices)
            words << shellWord(choice);
        return words.join(u' ');
    }
    case ValueKind::Flag:
    case ValueKind::Text: break;
    }
    return {};
}

}  // namespace

QString MainHelp()
{
    QString text = u"Usage: %1 [--state-dir DIR] [--json] COMMAND [ARGS]\n\n"
                   "Keeps the access lists and the device list of KOVA List from scripts.\n\n"
                   "Commands:\n"_s.arg(kProgram);
    for (const Command& command : Commands())
        text += u"  %1\n"_s.arg(command.usage);
    text += u"\nOptions:\n"_s + optionLines(CommonOptions()) + optionLines(ProgramOptions())
        + u"\n'%1 COMMAND --help' tells more about a command.\n"
          "Exit status: 0 everything succeeded; 1 a device or file failed, lint has findings, or the state\n"
          "folder is locked by another copy; 2 bad usage, an unknown device or unreadable files; 3 (audit)\n"
          "a device could not be reached and none differs.\n"_s.arg(kProgram);
    return text;
}

QString CommandHelp(const Command& command)
{
    QString text = u"Usage: %1 %2\n\n%3\nOptions:\n"_s.arg(kProgram, command.usage, command.help);
    for (const OptionUse& use : command.options)
        if (const OptionSpec* option = FindOption(use.name))
            text += optionLine(*option, use.help.isEmpty() ? option->help : use.help);
    return text + optionLines(CommonOptions());
}

QString BashCompletion(const QString& templateText)
{
    QString commands;
    for (const Command& command : Commands()) {
        QStringList options;
        for (const OptionUse& use : command.options)
            options << use.name;
        // Each command entry is one quoted line of the form name|--opt1 --opt2|words.
        commands += u"    \"%1|%2|%3\"\n"_s.arg(command.name, dashed(options), completionWords(command.words));
    }
    QString values;
    for (const OptionSpec& option : Options())
        if (option.kind != ValueKind::Flag)
            values += u"    \"--%1|%2\"\n"_s.arg(option.name, completionValues(option));

    QString text = templateText;
    // The two list placeholders are replaced together with the newline after them, because each
    // generated entry ends in its own newline. The common and program placeholders are replaced
    // inline with the dashed option names.
    text.replace(u"@KOVA_CLI_COMMANDS@\n"_s, commands);
    text.replace(u"@KOVA_CLI_VALUES@\n"_s, values);
    text.replace(u"@KOVA_CLI_COMMON@"_s, dashed(CommonOptions()));
    text.replace(u"@KOVA_CLI_PROGRAM@"_s, dashed(ProgramOptions()));
    return text;
}

}  // namespace KovaCli
