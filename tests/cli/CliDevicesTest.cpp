// The device list commands and the exit status of bad command lines.
#include "CliTest.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

TEST_F(CliTest, DevicesAddListsHostAndUserButNeverThePassword)
{
    // The port stays part of the host.
    addDevice(QStringLiteral("cam1:8080"));
    addDevice(QStringLiteral("cam2"), QStringLiteral("operator"));

    const CliRun plain = cli({QStringLiteral("devices")});
    EXPECT_EQ(plain.code, 0);
    // One line per device in the order added: host, a tab, then the user, which is admin unless
    // given.
    EXPECT_EQ(plain.outLines(), QStringList({QStringLiteral("cam1:8080\tadmin"), QStringLiteral("cam2\toperator")}));

    const CliRun json = cli({QStringLiteral("devices"), QStringLiteral("--json")});
    ASSERT_EQ(json.code, 0);
    // One JSON object per line, one per device.
    const auto objects = json.jsonLines();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].value(QStringLiteral("host")).toString(), QStringLiteral("cam2"));
    EXPECT_EQ(objects[1].value(QStringLiteral("user")).toString(), QStringLiteral("operator"));
    EXPECT_FALSE(objects[1].contains(QStringLiteral("password")));

    // Sealed on disk, as the window keeps it.
    EXPECT_FALSE(readFile(stateDir() + QStringLiteral("/KOVA_List.ini")).contains(kTestPassword));
}

TEST_F(CliTest, DevicesAddSameHostInOtherCaseUpdatesTheRow)
{
    addDevice(QStringLiteral("cam1"));
    // CAM1 matches the stored cam1 regardless of case, and a password ending in CRLF is taken.
    const CliRun r = cli({QStringLiteral("devices"), QStringLiteral("add"), QStringLiteral("CAM1"),
                             QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--json")},
        QByteArray(kTestPassword) + "\r\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.jsonLines().at(0).value(QStringLiteral("action")).toString(), QStringLiteral("updated"));
    // The row keeps the host as first stored and takes the new user; no second row appears.
    EXPECT_EQ(cli({QStringLiteral("devices")}).outLines(), QStringList({QStringLiteral("cam1\tbob")}));
}

TEST_F(CliTest, DevicesRemoveDropsTheDeviceAndRefusesAnUnknownOne)
{
    addDevice(QStringLiteral("cam1"));
    addDevice(QStringLiteral("cam2"));
    // Removal matches the host regardless of case.
    EXPECT_EQ(cli({QStringLiteral("devices"), QStringLiteral("remove"), QStringLiteral("Cam1")}).code, 0);
    EXPECT_EQ(cli({QStringLiteral("devices")}).outLines(), QStringList({QStringLiteral("cam2\tadmin")}));

    const CliRun unknown = cli({QStringLiteral("devices"), QStringLiteral("remove"), QStringLiteral("cam9")});
    // An unknown host is a usage error with status 2, and the list is left as it was.
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QLatin1String("Unknown device: cam9")));
    EXPECT_EQ(cli({QStringLiteral("devices")}).outLines(), QStringList({QStringLiteral("cam2\tadmin")}));
}

TEST_F(CliTest, APasswordIsNeverTakenFromTheCommandLine)
{
    // The separate and the "=" forms are both refused, even with a valid password waiting on
    // standard input.
    for (const QStringList& args :
        {QStringList{QStringLiteral("devices"), QStringLiteral("add"), QStringLiteral("cam1"), QStringLiteral("--user"),
             QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("pw")},
            QStringList{QStringLiteral("devices"), QStringLiteral("add"), QStringLiteral("cam1"),
                QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password=pw")}}) {
        const CliRun r = cli(args, QByteArray(kTestPassword) + '\n');
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String("never taken from the command line")));
    }
    // A refused line never creates the settings file.
    EXPECT_FALSE(QFile::exists(stateDir() + QStringLiteral("/KOVA_List.ini")));
}

// One command line, what goes to standard input, the exit status expected and a part of its error
// message.
struct UsageCase {
    const char* name;
    QStringList args;
    QByteArray input;
    int code;
    const char* errorPart;  // part of the message on standard error; empty: not checked
};

// Test names and listings show the case by name, never its raw bytes (which may hold logins).
[[maybe_unused]] void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase>
{};

TEST_P(CliUsageTest, ExitStatusAndMessage)
{
    const UsageCase& c = GetParam();
    const CliRun r = cli(c.args, c.input);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    if (*c.errorPart) {
        EXPECT_TRUE(r.err.contains(QLatin1String(c.errorPart))) << r.err.toStdString();
    }
}

// The help cases expect status 0 and check no message; AddWithEmptyPassword sends only a line end,
// while AddWithoutAnyInput sends no input at all.
const UsageCase kUsageCases[] = {
    {"NoCommand", {}, {}, 2, "Usage:"},
    {"UnknownCommand", {"frobnicate"}, {}, 2, "Unknown command frobnicate"},
    {"UnknownOption", {"devices", "--colour"}, {}, 2, "Unknown option --colour"},
    {"OptionOfAnotherCommand", {"send", "--list", "white"}, {}, 2, "does not apply to send"},
    {"OptionWithoutItsValue", {"send", "--parallel"}, {}, 2, "Option --parallel needs a value"},
    {"FlagWithAValue", {"send", "--dry-run=yes"}, {}, 2, "Option --dry-run takes no value"},
    {"LintWithAWord", {"lint", "x"}, {}, 2, "lint takes no arguments"},
    {"FindTwoTexts", {"find", "a", "b"}, {}, 2, "find needs exactly one TEXT"},
    {"AddTwoHosts", {"devices", "add", "a", "b", "--user", "admin"}, "pw\n", 2, "devices add needs exactly one HOST"},
    {"AddWithoutUser", {"devices", "add", "cam1"}, "pw\n", 2, "--user"},
    {"AddHostWithABlank", {"devices", "add", "gate 1", "--user", "admin"}, "pw\n", 2, "must not hold blanks"},
    {"AddHostWithPortZero", {"devices", "add", "gate-1:0", "--user", "admin"}, "pw\n", 2, "from 1 to 65535"},
    {"AddTwoHostsInOne", {"devices", "add", "gate-1,gate-2", "--user", "admin"}, "pw\n", 2, "one host"},
    {"AddWithEmptyPassword", {"devices", "add", "cam1", "--user", "admin"}, "\n", 2, "must not be empty"},
    {"AddWithoutAnyInput", {"devices", "add", "cam1", "--user", "admin"}, {}, 2, "No password"},
    {"CheckWithEmptyDeviceList", {"check"}, {}, 2, "device list is empty"},
    {"SendParallelZero", {"send", "--parallel", "0"}, {}, 2, "--parallel"},
    {"SendParallelNotANumber", {"send", "--parallel", "many"}, {}, 2, "--parallel"},
    {"SendWithEmptyDeviceList", {"send"}, {}, 2, "device list is empty"},
    {"ReceiveTwoHosts", {"receive", "a", "b"}, {}, 2, "exactly one HOST"},
    {"ImportWithoutList", {"import", "file.txt"}, {}, 2, "--list"},
    {"ImportUnknownList", {"import", "--list", "grey", "file.txt"}, {}, 2, "Unknown list grey"},
    {"ImportBadSeparator", {"import", "--list", "white", "--separator", "|", "file.txt"}, {}, 2, "--separator"},
    {"ImportFirstLineZero", {"import", "--list", "white", "--first-line", "0", "file.txt"}, {}, 2, "--first-line"},
    {"ImportMissingFile", {"import", "--list", "white", "/nonexistent/plates.txt"}, {}, 2,
        "Cannot read /nonexistent/plates.txt"},
    {"ExportWithoutFile", {"export", "--list", "black"}, {}, 2, "exactly one FILE"},
    {"MainHelp", {"--help"}, {}, 0, ""},
    {"CommandHelp", {"import", "--help"}, {}, 0, ""},
    {"SubcommandHelp", {"devices", "add", "--help"}, {}, 0, ""},
};

// Each case's name becomes its test name, so the names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cli, CliUsageTest, ::testing::ValuesIn(kUsageCases),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, HelpOfEveryCommandGoesToStandardOutput)
{
    const QStringList commands[] = {{"devices"}, {"devices", "add"}, {"devices", "remove"}, {"check"}, {"send"},
        {"receive"}, {"import"}, {"export"}, {"log"}, {"find"}, {"lint"}, {"prune"}};
    for (const QStringList& command : commands) {
        const CliRun r = cli(command + QStringList{QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0);
        // Help goes to standard output, starts with the usage of the very words given, and leaves
        // standard error empty.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: kova-list-cli ") + command.join(u' ')))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty());
    }
}

}  // namespace

namespace {

// Every file and folder below the state folder, with its size and time of change.
QStringList stateTree(const QString& folder)
{
    QStringList out;
    // Hidden and system entries are included, and every folder is walked to the bottom.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Path, size and time of change in milliseconds, so any file that is created, removed,
        // resized or rewritten changes the list.
        out << QStringLiteral("%1 %2 %3")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorted, so the walk's order cannot make two equal trees differ.
    out.sort();
    return out;
}

}  // namespace

TEST_F(CliTest, ReadingCommandsLeaveADamagedSettingsFileAndItsFolderAlone)
{
    addDevice(QStringLiteral("cam1"));
    addDevice(QStringLiteral("cam2"));
    // The last line of the sealed text loses its end: its last block is incomplete.
    const QString ini = stateDir() + QStringLiteral("/KOVA_List.ini");
    // The line ends are taken off first, so the five bytes cut come from the sealed text itself.
    QByteArray sealed = readFile(ini);
    while (sealed.endsWith('\n') || sealed.endsWith('\r'))
        sealed.chop(1);
    sealed.chop(5);
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(sealed + "\r\n");
    }
    const QStringList before = stateTree(stateDir());

    const QList<QStringList> commands{{QStringLiteral("devices")}, {QStringLiteral("check")},
        {QStringLiteral("export"), QStringLiteral("--list"), QStringLiteral("white"), path(QStringLiteral("out.txt"))}};
    // Three rounds show that a failed read leaves nothing behind that a later command would take
    // up.
    for (int round = 0; round < 3; ++round) {
        for (const QStringList& words : commands) {
            const CliRun r = cli(words);
            SCOPED_TRACE(words.join(u' ').toStdString());
            // Each reading command refuses with status 2 and says why on standard error.
            EXPECT_EQ(r.code, 2) << r.err.toStdString();
            EXPECT_FALSE(r.err.isEmpty());
        }
    }
    // Equal sizes and times mean no command rewrote, renamed, backed up or added anything in the
    // state folder.
    EXPECT_EQ(stateTree(stateDir()), before);
    EXPECT_EQ(readFile(ini), sealed + "\r\n");
}

TEST_F(CliTest, AProgramAskedForAPasswordWritesNoCoreFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "no core files or /proc on Windows; there the crash reports leave out the heap";
#endif
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    // No input is written yet, so the program stops and waits for the password.
    p.start(QStringLiteral(KOVA_CLI_PATH),
        {QStringLiteral("--state-dir"), stateDir(), QStringLiteral("devices"), QStringLiteral("add"),
            QStringLiteral("cam1"), QStringLiteral("--user"), QStringLiteral("admin")});
    ASSERT_TRUE(p.waitForStarted(30000));
    // While it waits for the password on its input, its core size limit is 0.
    const QString limitsPath = QStringLiteral("/proc/%1/limits").arg(p.processId());
    QDeadlineTimer deadline(60000);
    QByteArray coreLine;
    while (!deadline.hasExpired()) {
        QFile limits(limitsPath);
        if (limits.open(QIODevice::ReadOnly)) {
            // simplified() turns the runs of blanks between columns into single blanks, so the
            // line can be compared as one string.
            for (const QByteArray& line : limits.readAll().split('\n'))
                if (line.startsWith("Max core file size"))
                    coreLine = line.simplified();
        }
        if (coreLine == "Max core file size 0 0 bytes")
            break;
        // A pause of at most 20 ms between reads of the limits.
        p.waitForFinished(20);
    }
    EXPECT_EQ(coreLine, QByteArray("Max core file size 0 0 bytes"));
    // Only now is the password given and the input closed, so the program can finish its add.
    p.write(QByteArray(kTestPassword) + '\n');
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
