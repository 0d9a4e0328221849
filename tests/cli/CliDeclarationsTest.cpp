// The commands' declarations against what the program shows of them: the help of the real
// program, the bash completion made at build time (run in bash as a shell would), the manual
// page, and the one form of the messages for words that do not fit.
#include "CliTest.h"

#include "cli/CliCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

using namespace KovaCli;

// The system bash-completion library; SetUp requires it, and the completion script sources it
// before the program's own completion file, whose functions may rely on its helpers.
const QString kBashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");

// Keeps the order and puts two dashes before each name, so {"json", "user"} becomes {"--json",
// "--user"}.
QStringList dashed(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out << QStringLiteral("--") + name;
    return out;
}

// Only the command's own declared option names, in declared order and without dashes; the common
// options are added by the callers.
QStringList ownOptions(const Command& command)
{
    QStringList names;
    for (const OptionUse& use : command.options)
        names << use.name;
    return names;
}

// Every option a command takes, with its dashes: its own, then the common ones.
QStringList takenOptions(const Command& command)
{
    return dashed(ownOptions(command) + CommonOptions());
}

// A list as a failure shows it.
std::string shown(const QStringList& list)
{
    // Brackets around each entry and "] [" between them, so {"a", "b"} prints as "[a] [b]" and an
    // empty list as "[]".
    return ('[' + list.join(QStringLiteral("] [")) + ']').toStdString();
}

// Compares the printed forms, so a failure shows both lists whole; order counts, which is why most
// callers sort both sides first.
#define EXPECT_LISTS_EQ(a, b) EXPECT_EQ(shown(a), shown(b))

// Sorts, then drops repeats, which keeps the first of each and so leaves the list sorted: {"b",
// "a", "b"} becomes {"a", "b"}.
QStringList sorted(QStringList list)
{
    list.sort();
    list.removeDuplicates();
    return list;
}

// The label of an option in the help, as a reader types it.
QString helpLabel(const QString& name)
{
    // A name with no declaration gets a label no help line can have, so the comparison fails
    // instead of dereferencing null.
    const OptionSpec* option = FindOption(name);
    if (!option)
        return QStringLiteral("<undeclared %1>").arg(name);
    // help is the one option given a short form in its label.
    if (name == QLatin1String("help"))
        return QStringLiteral("-h, --help");
    // A flag shows only its dashed name; any other option adds a blank and its value name, so an
    // option "list" with value name LIST reads "--list LIST".
    return QStringLiteral("--") + name + (option->kind == ValueKind::Flag ? QString() : u' ' + option->valueName);
}

// The labels of the option lines under "Options:" in a help text.
QStringList helpLabels(const QString& help)
{
    QStringList labels;
    // The heading must stand on a line of its own; 10 is the length of "\nOptions:\n", so the text
    // taken starts on the line after it.
    const qsizetype at = help.indexOf(QLatin1String("\nOptions:\n"));
    // With no heading the list is empty, which matches only a command expected to show no options.
    if (at < 0)
        return labels;
    // Only lines indented by two blanks and then a dash count; the label ends at the first double
    // blank, so "  --json  Print JSON" gives "--json". Continuation lines do not start with a dash
    // and are skipped.
    for (const QString& line : help.mid(at + 10).split(u'\n'))
        if (line.startsWith(QLatin1String("  -")))
            labels << line.mid(2).section(QStringLiteral("  "), 0, 0);
    return labels;
}

// Each "--" followed by a lowercase letter and then lowercase letters or dashes, sorted and
// without repeats; a bare "--" is not a match.
QStringList dashedWords(const QString& text)
{
    QStringList words;
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        words << it.next().captured();
    return sorted(words);
}

// A word as the shell hands it to the program: backslashes taken off.
QString unquoted(const QString& word)
{
    QString out;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] == u'\\' && i + 1 < word.size())
            ++i;
        out += word[i];
    }
    return out;
}

class CliDeclarationsTest : public CliTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, since the checks and files below use its folder.
        CliTest::SetUp();
        // The completion made at build time; without it, no test here means anything.
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral(KOVA_CLI_COMPLETION)));
        ASSERT_TRUE(QFileInfo::exists(kBashCompletion)) << "bash-completion is missing (scripts/ensure-deps.sh)";
        // The file tests expect exactly these two entries under files/: the folder sub and the
        // file plates.txt.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("files/sub"))));
        writeFile(QStringLiteral("files/plates.txt"), "AB12\r\n");
    }

    // The offers of the made completion for a command line that ends at the cursor, sorted; the
    // device list is the default state folder's.
    QStringList offers(const QString& line) const
    {
        // The script is written again on every call, so a test needs no order of calls.
        writeScript();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Puts the config home inside the test folder, so the program run by the completion looks
        // for its default state there and not in the user's.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        // Leak reports of a sanitized build at exit would otherwise change the output and exit
        // status.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // The built program's folder comes first in PATH, so the completion's calls of
        // kova-list-cli reach it.
        env.insert(QStringLiteral("PATH"),
            QFileInfo(QStringLiteral(KOVA_CLI_PATH)).absolutePath() + u':' + env.value(QStringLiteral("PATH")));
        p.setProcessEnvironment(env);
        // Relative paths complete against the test folder.
        p.setWorkingDirectory(m_dir.path());
        // The script gets the completion file as $1 and the whole line, program name first, as $2.
        p.start(QStringLiteral("bash"),
            {path(QStringLiteral("complete.sh")), QStringLiteral(KOVA_CLI_COMPLETION),
                QStringLiteral("kova-list-cli ") + line});
        // A timeout, or any non-zero exit (3 when bash has no completion registered for the
        // program), is recorded as a failure; the empty result then also fails the comparison.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            ADD_FAILURE() << "completion of '" << line.toStdString() << "': " << p.readAllStandardError().toStdString();
            return {};
        }
        // One offer per output line, with empty lines dropped, sorted and without repeats.
        return sorted(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts));
    }

    void addDefaultDevice(const QString& host) const
    {
        const CliRun r = cli(
            {QStringLiteral("devices"), QStringLiteral("add"), host, QStringLiteral("--user"), QStringLiteral("admin")},
            QByteArray(kTestPassword) + '\n', false);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

private:
    void writeScript() const
    {
        // The script sources bash-completion and then the made file, takes the function name from
        // the "complete -p" output, splits the line at blanks into COMP_WORDS, adds an empty word
        // when the line ends with a blank so the cursor is on a new word, calls the function with
        // the current and previous words as bash does, and prints COMPREPLY one per line.
        QFile f(path(QStringLiteral("complete.sh")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The completion gives the program 3 seconds to list the devices; a busy machine may take
        // longer under the sanitizers, so here it gets as long as it needs.
        f.write("source " + QFile::encodeName(kBashCompletion)
            + "\n"
              "source \"$1\"\n"
              "timeout() { shift; \"$@\"; }\n"
              "spec=$(complete -p kova-list-cli) || exit 3\n"
              "function=$(sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p' <<<\"$spec\")\n"
              "COMP_LINE=$2\n"
              "COMP_POINT=${#COMP_LINE}\n"
              "read -ra COMP_WORDS <<<\"$COMP_LINE\"\n"
              "[[ $COMP_LINE == *\" \" ]] && COMP_WORDS+=(\"\")\n"
              "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
              "COMPREPLY=()\n"
              "\"$function\" kova-list-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    }
};

TEST_F(CliDeclarationsTest, TheCompletionOffersEachCommandAndItsDeclaredOptions)
{
    QStringList firstWords;
    // Only a name's first word, so "devices add" gives "devices"; sorted() below removes the
    // repeats a group's commands bring.
    for (const Command& command : Commands())
        firstWords << command.name.section(u' ', 0, 0);
    EXPECT_LISTS_EQ(offers(QString()), sorted(firstWords));
    // A bare "--" as the first word offers the common and program-wide options, and no command's
    // own.
    EXPECT_LISTS_EQ(offers(QStringLiteral("--")), sorted(dashed(CommonOptions() + ProgramOptions())));

    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name.toStdString());
        EXPECT_LISTS_EQ(offers(command.name + QStringLiteral(" --")), sorted(takenOptions(command)));
        // A group's name offers its commands' own words: devices add, devices remove, ...
        QStringList subwords;
        // Commands named after this one plus a blank are its subcommands; the rest of the name
        // after the first blank is the offered word, so "devices add" gives "add".
        for (const Command& other : Commands())
            if (other.name.startsWith(command.name + u' '))
                subwords << other.name.section(u' ', 1);
        if (!subwords.isEmpty()) {
            EXPECT_LISTS_EQ(offers(command.name + u' '), sorted(subwords));
        }
    }
}

TEST_F(CliDeclarationsTest, TheCompletionOffersWhatEachCommandsWordsAre)
{
    // Two devices, so a device word must offer both.
    addDefaultDevice(QStringLiteral("cam-a"));
    addDefaultDevice(QStringLiteral("cam-b"));
    const QString files = path(QStringLiteral("files")) + u'/';
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name.toStdString());
        // A group's words are checked in the test above, so it is skipped here.
        const bool group = std::any_of(Commands().begin(), Commands().end(),
            [&command](const Command& other) { return other.name.startsWith(command.name + u' '); });
        if (group)
            continue;  // its words are its commands', above
        const QString line = command.name + u' ';
        switch (command.words.kind) {
        case WordKind::Device:
            EXPECT_LISTS_EQ(offers(line), QStringList({QStringLiteral("cam-a"), QStringLiteral("cam-b")}));
            // Once a host is typed, a command taking at most one offers nothing more; otherwise
            // both hosts are offered again, the typed one included.
            EXPECT_LISTS_EQ(offers(line + QStringLiteral("cam-a ")),
                command.words.max == 1 ? QStringList()
                                       : QStringList({QStringLiteral("cam-a"), QStringLiteral("cam-b")}));
            break;
        case WordKind::File:
            EXPECT_LISTS_EQ(offers(line + files),
                QStringList({files + QStringLiteral("plates.txt"), files + QStringLiteral("sub")}));
            break;
        // These kinds have nothing the completion can list.
        case WordKind::None:
        case WordKind::NewDevice:
        case WordKind::Text: EXPECT_LISTS_EQ(offers(line), QStringList()); break;
        }
    }
}

TEST_F(CliDeclarationsTest, TheCompletionOffersTheValuesOfEachOptionThatTakesOne)
{
    addDefaultDevice(QStringLiteral("cam-a"));
    const QString files = path(QStringLiteral("files")) + u'/';
    for (const OptionSpec& option : Options()) {
        if (option.kind == ValueKind::Flag)
            continue;
        SCOPED_TRACE(option.name.toStdString());
        // A command that takes it; a common option is tried after one whose words are devices, so
        // a value not known to take one would be offered the device list instead.
        QString command = QStringLiteral("send");
        for (const Command& c : Commands())
            if (ownOptions(c).contains(option.name)) {
                command = c.name;
                break;
            }
        // The trailing blank puts the cursor on the option's value.
        const QString line = command + QStringLiteral(" --") + option.name + u' ';
        switch (option.kind) {
        case ValueKind::Choice: {
            QStringList typed;
            // An offer may come back escaped for the shell; unquoted turns it back into the choice
            // as declared, so the two can be compared.
            for (const QString& offer : offers(line))
                typed << unquoted(offer);
            EXPECT_LISTS_EQ(sorted(typed), sorted(option.choices));
            break;
        }
        case ValueKind::Folder:
            // A folder value offers only sub, not plates.txt.
            EXPECT_LISTS_EQ(offers(line + files), QStringList({files + QStringLiteral("sub")}));
            break;
        case ValueKind::File:
            EXPECT_LISTS_EQ(offers(line + files),
                QStringList({files + QStringLiteral("plates.txt"), files + QStringLiteral("sub")}));
            break;
        case ValueKind::Text: EXPECT_LISTS_EQ(offers(line), QStringList()); break;
        // Flags are skipped above; the case only completes the switch.
        case ValueKind::Flag: break;
        }
    }
}

TEST_F(CliDeclarationsTest, EachCommandsHelpShowsItsUsageAndEveryOptionItTakes)
{
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name.toStdString());
        // A command's name may be two words, and each becomes its own argument.
        const CliRun r = cli(command.name.split(u' ') + QStringList{QStringLiteral("--help")});
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.out.section(u'\n', 0, 0).toStdString(),
            (QStringLiteral("Usage: kova-list-cli ") + command.usage).toStdString());

        // Expected in this order: the command's own options, then the common ones; the list is not
        // sorted, so the help's order is checked too.
        QStringList labels;
        for (const QString& name : ownOptions(command) + CommonOptions())
            labels << helpLabel(name);
        EXPECT_LISTS_EQ(helpLabels(r.out), labels);
        // The usage names every option of the command and its words; the text names no option the
        // command does not take.
        const QStringList inUsage = dashedWords(command.usage);
        for (const QString& option : dashed(ownOptions(command)))
            EXPECT_TRUE(inUsage.contains(option)) << option.toStdString();
        // Every dashed word anywhere in the help, examples included, must be an option this
        // command takes.
        for (const QString& option : dashedWords(r.out))
            EXPECT_TRUE(takenOptions(command).contains(option)) << option.toStdString();
        if (command.words.kind != WordKind::None) {
            // The word's name must stand as a whole word in the usage, not as part of a longer
            // one.
            const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(command.words.name));
            EXPECT_TRUE(command.usage.contains(word)) << command.usage.toStdString();
        }
    }

    const CliRun main = cli({QStringLiteral("--help")});
    ASSERT_EQ(main.code, 0);
    for (const Command& command : Commands())
        EXPECT_TRUE(main.out.contains(QStringLiteral("\n  ") + command.usage + u'\n')) << command.name.toStdString();
    QStringList labels;
    for (const QString& name : CommonOptions() + ProgramOptions())
        labels << helpLabel(name);
    EXPECT_LISTS_EQ(helpLabels(main.out), labels);
}

TEST_F(CliDeclarationsTest, TheManualPageNamesEveryCommandAndOption)
{
    // The manual page template from the source tree, read before any configure step fills it.
    QFile page(QStringLiteral(KOVA_SOURCE_DIR "/packaging/man/kova-list-cli.1.in"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(page.readAll());
    // In roff a dash is written "\-"; it is turned back into "-" so option names match.
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    // Drops the font escapes \fB, \fI, \fR and \fP, so "\fB--json\fR" reads "--json".
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    for (const Command& command : Commands())
        EXPECT_TRUE(text.contains(command.name)) << command.name.toStdString();
    for (const OptionSpec& option : Options())
        EXPECT_TRUE(text.contains(QStringLiteral("--") + option.name)) << option.name.toStdString();
}

TEST_F(CliDeclarationsTest, WordsThatDoNotFitAreRefusedInOneFormBeforeAnythingIsRead)
{
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name.toStdString());
        std::vector<qsizetype> counts;
        // One word too many when the count is bounded, and one too few when at least one is
        // needed: min 1 and max 1 try 2 and then 0; min 0 with any count tries nothing.
        if (command.words.max != kAnyCount)
            counts.push_back(command.words.max + 1);
        if (command.words.min > 0)
            counts.push_back(command.words.min - 1);
        for (const qsizetype count : counts) {
            QStringList args = command.name.split(u' ');
            for (qsizetype i = 0; i < count; ++i)
                args << QStringLiteral("word%1").arg(i + 1);
            const CliRun r = cli(args);
            // The expected text comes from the program's own message function, so the test checks
            // that every path uses that one form.
            const QString problem = WordCountProblem(command, count);
            ASSERT_FALSE(problem.isEmpty()) << count;
            // Status 2, the message and then a hint to that command's help as the whole of
            // standard error, and nothing on standard output.
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.err.toStdString(),
                (problem + QStringLiteral("\nTry 'kova-list-cli %1 --help'.\n").arg(command.name)).toStdString());
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
    // No case may have created the state folder, so the words were refused before any state was
    // read or written.
    EXPECT_FALSE(QFileInfo::exists(stateDir()));
}

}  // namespace
