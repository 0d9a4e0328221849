// import and export with the window's record format and entry rules.
#include "CliTest.h"

namespace {

QByteArray stateFile(const QString& dir, const char* suffix)
{
    QFile f(dir + QStringLiteral("/KOVA_List") + QLatin1String(suffix));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct ImportCase {
    const char* name;
    const char* list;
    QByteArray file;
    QStringList options;
    int taken;
    int skipped;
    QByteArray stateList;  // the list file in the state folder afterwards
    const char* stateSuffix;
};

// Test names and listings show the case by name, never its raw bytes (which may hold logins).
[[maybe_unused]] void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliImportTest : public CliTest, public ::testing::WithParamInterface<ImportCase>
{};

TEST_P(CliImportTest, CountsTakenAndSkippedLinesAndReplacesTheList)
{
    const ImportCase& c = GetParam();
    writeFile(QStringLiteral("plates.txt"), c.file);
    QStringList args{
        QStringLiteral("import"), QStringLiteral("--list"), QLatin1String(c.list), path(QStringLiteral("plates.txt"))};
    args += c.options;
    const CliRun r = cli(args + QStringList{QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = r.jsonLines().at(0);
    EXPECT_EQ(o.value(QStringLiteral("taken")).toInt(), c.taken);
    EXPECT_EQ(o.value(QStringLiteral("skipped")).toInt(), c.skipped);
    EXPECT_EQ(stateFile(stateDir(), c.stateSuffix), c.stateList);
}

const ImportCase kImportCases[] = {
    {"WiegandSkipsLinesWithoutAValidNumber", "wiegand", "AB12;100\r\nCD34\r\nEF56;0\r\n;77\r\nGH78;$FF\r\n", {}, 2, 3,
        "AB12;100\r\nGH78;$FF\r\n", ".lst"},
    {"WhiteTakesPlatesAlone", "white", "AB12\r\nCD34;\r\n\r\n", {}, 2, 1, "AB12;\r\nCD34;\r\n", ".lst_white"},
    {"FirstLineSkipsAHeading", "black", "plate,validity\r\n\"AB 12\",x\r\nCD34\r\n",
        {"--first-line", "2", "--separator", ","}, 2, 0, "\"AB 12\",x\r\nCD34,\r\n", ".lst_black"},
    {"TabSeparatorAndSingleQuote", "ignore", "'A;B'\tv1\r\nC\r\n", {"--separator", "tab", "--quote", "'"}, 2, 0,
        "A;B\tv1\r\nC\t\r\n", ".lst_ignore"},
    {"FirstLineBeyondTheEndEmptiesTheList", "white", "AB12\r\n", {"--first-line", "5"}, 0, 0, "", ".lst_white"},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliImportTest, ::testing::ValuesIn(kImportCases),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, ImportReportsInPlainTextAndLeavesTheOtherListsAlone)
{
    importLists("W1;1\r\n", "WH1\r\n", "BL1\r\n", "IG1\r\n");
    writeFile(QStringLiteral("new.txt"), "N1\r\nN2\r\n-\r\n");
    const CliRun r = cli(
        {QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"), path(QStringLiteral("new.txt"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
        QStringLiteral("Imported %1 into the white list: 2 lines taken, 1 skipped\n")
            .arg(path(QStringLiteral("new.txt"))));
    EXPECT_EQ(stateFile(stateDir(), ".lst_white"), "N1;\r\nN2;\r\n");
    EXPECT_EQ(stateFile(stateDir(), ".lst"), "W1;1\r\n");
    EXPECT_EQ(stateFile(stateDir(), ".lst_ignore"), "IG1;\r\n");
}

TEST_F(CliTest, AnUnreadableImportFileChangesNothing)
{
    importLists("W1;1\r\n", "WH1\r\n", "", "");
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.txt"));
    for (const QString& file : {path(QStringLiteral("missing.txt")), path(QStringLiteral("folder.txt"))}) {
        const CliRun r = cli({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"), file});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Cannot read ") + file)) << r.err.toStdString();
        EXPECT_EQ(stateFile(stateDir(), ".lst_white"), "WH1;\r\n");
    }
}

TEST_F(CliTest, ExportWritesTheListWithTheCurrentSeparator)
{
    writeFile(QStringLiteral("in.txt"), "\"AB 12\",20240101-20241231;00:00-23:59(1111111)\r\nCD34\r\n");
    ASSERT_EQ(cli({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("black"),
                      QStringLiteral("--separator"), QStringLiteral(","), path(QStringLiteral("in.txt"))})
                  .code,
        0);
    const CliRun r = cli(
        {QStringLiteral("export"), QStringLiteral("--list"), QStringLiteral("black"), path(QStringLiteral("out.txt"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(
        readFile(path(QStringLiteral("out.txt"))), "\"AB 12\",20240101-20241231;00:00-23:59(1111111)\r\nCD34,\r\n");

    const CliRun json = cli({QStringLiteral("export"), QStringLiteral("--json"), QStringLiteral("--list"),
        QStringLiteral("white"), path(QStringLiteral("white.txt"))});
    ASSERT_EQ(json.code, 0);
    EXPECT_EQ(json.jsonLines().at(0).value(QStringLiteral("entries")).toInt(), 0);
    EXPECT_EQ(readFile(path(QStringLiteral("white.txt"))), "");
}

TEST_F(CliTest, ExportToAnUnwritablePlaceFails)
{
    const CliRun r = cli({QStringLiteral("export"), QStringLiteral("--list"), QStringLiteral("white"),
        path(QStringLiteral("no-such-folder/out.txt"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

TEST_F(CliTest, AStateFileThatCannotBeReadStopsEveryCommand)
{
    importLists("W1;1\r\n", "", "", "");
    // A folder where the white list file belongs cannot be read as a file.
    QFile::remove(stateDir() + QStringLiteral("/KOVA_List.lst_white"));
    ASSERT_TRUE(QDir(stateDir()).mkdir(QStringLiteral("KOVA_List.lst_white")));
    writeFile(QStringLiteral("in.txt"), "AB12;1\r\n");
    const QStringList commands[] = {
        {"send"},
        {"export", "--list", "wiegand", path(QStringLiteral("out.txt"))},
        {"import", "--list", "wiegand", path(QStringLiteral("in.txt"))},
    };
    for (const QStringList& command : commands) {
        const CliRun r = cli(command);
        EXPECT_EQ(r.code, 2) << command.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("could not be read completely"))) << r.err.toStdString();
    }
    EXPECT_EQ(stateFile(stateDir(), ".lst"), "W1;1\r\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.txt"))));
}

}  // namespace

namespace {

TEST_F(CliTest, CountsInMessagesAgreeWithTheirNumber)
{
    writeFile(QStringLiteral("one.txt"), "AB12\r\n");
    const CliRun imported = cli(
        {QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"), path(QStringLiteral("one.txt"))});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains(QStringLiteral(": 1 line taken, 0 skipped"))) << imported.out.toStdString();
    const CliRun one = cli(
        {QStringLiteral("export"), QStringLiteral("--list"), QStringLiteral("white"), path(QStringLiteral("out.txt"))});
    ASSERT_EQ(one.code, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.contains(QStringLiteral("(1 entry of the white list)"))) << one.out.toStdString();
    const CliRun none = cli(
        {QStringLiteral("export"), QStringLiteral("--list"), QStringLiteral("black"), path(QStringLiteral("out.txt"))});
    EXPECT_TRUE(none.out.contains(QStringLiteral("(0 entries of the black list)"))) << none.out.toStdString();
}

TEST_F(CliTest, HelpNamesEveryExitStatus)
{
    const CliRun r = cli({QStringLiteral("--help")});
    ASSERT_EQ(r.code, 0);
    const QString text = r.out.simplified();
    EXPECT_TRUE(
        text.contains(QStringLiteral("1 a device or file failed, lint has findings, or the state folder is locked by "
                                     "another copy")))
        << r.out.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 bad usage, an unknown device or unreadable files")))
        << r.out.toStdString();
}

}  // namespace
