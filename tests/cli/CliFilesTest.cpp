// import and export with the window's record format and entry rules.
#include "CliTest.h"

#include <QJsonArray>

namespace {

// Opens the state folder's KOVA_List file with the given suffix. The "<missing>" marker keeps an
// absent file from matching an expected empty list, as in FirstLineBeyondTheEndEmptiesTheList,
// where the file must exist and be empty.
QByteArray stateFile(const QString& dir, const char* suffix)
{
    QFile f(dir + QStringLiteral("/KOVA_List") + QLatin1String(suffix));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One import case: the bytes of the import file, extra command-line options, the taken and skipped
// counts the JSON report must give, and the list file expected in the state folder afterwards.
struct ImportCase {
    const char* name;
    // Value passed to --list: "wiegand", "white", "black" or "ignore".
    const char* list;
    QByteArray file;
    QStringList options;
    int taken;
    int skipped;
    QByteArray stateList;  // the list file in the state folder afterwards
    // Suffix of the state file that list is saved to; the cases pair wiegand with ".lst" and each
    // other list with ".lst_" plus its name.
    const char* stateSuffix;
};

// Test names and listings show the case by name, never its raw bytes (which may hold logins).
[[maybe_unused]] void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs every row of kImportCases through the same test body, each on a fresh CliTest fixture.
class CliImportTest : public CliTest, public ::testing::WithParamInterface<ImportCase>
{};

// Writes the case's bytes to plates.txt and imports them into the case's list. It then checks the
// counts in the JSON report and the bytes saved to the state folder.
TEST_P(CliImportTest, CountsTakenAndSkippedLinesAndReplacesTheList)
{
    const ImportCase& c = GetParam();
    writeFile(QStringLiteral("plates.txt"), c.file);
    QStringList args{
        QStringLiteral("import"), QStringLiteral("--list"), QLatin1String(c.list), path(QStringLiteral("plates.txt"))};
    // Case options go after the file path and before --json, so the parser must accept options
    // after the positional argument.
    args += c.options;
    const CliRun r = cli(args + QStringList{QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The import prints its report as the first JSON line.
    const QJsonObject o = r.jsonLines().at(0);
    EXPECT_EQ(o.value(QStringLiteral("taken")).toInt(), c.taken);
    EXPECT_EQ(o.value(QStringLiteral("skipped")).toInt(), c.skipped);
    EXPECT_EQ(stateFile(stateDir(), c.stateSuffix), c.stateList);
}

// WiegandSkipsLinesWithoutAValidNumber, traced: "AB12;100" and "GH78;$FF" are taken, and "$FF" is
// saved as written. "CD34" has no number, "EF56;0" has zero and ";77" has no plate, which gives 2
// taken and 3 skipped. In the white case the empty third line counts as skipped, and each taken
// plate is saved with a trailing ";".
const ImportCase kImportCases[] = {
    {"WiegandSkipsLinesWithoutAValidNumber", "wiegand", "AB12;100\r\nCD34\r\nEF56;0\r\n;77\r\nGH78;$FF\r\n", {}, 2, 3,
        "AB12;100\r\nGH78;$FF\r\n", ".lst"},
    {"WhiteTakesPlatesAlone", "white", "AB12\r\nCD34;\r\n\r\n", {}, 2, 1, "AB12;\r\nCD34;\r\n", ".lst_white"},
    {"FirstLineSkipsAHeading", "black",
        "plate,validity\r\n\"AB 12\",20240101-20241231;00:00-23:59(1111111)\r\nCD34\r\n",
        {"--first-line", "2", "--separator", ","}, 2, 0,
        "\"AB 12\",20240101-20241231;00:00-23:59(1111111)\r\nCD34,\r\n", ".lst_black"},
    {"TabSeparatorAndSingleQuote", "ignore", "'A;B'\t20240101-20241231;08:00-17:00(1111100)\r\nC\r\n",
        {"--separator", "tab", "--quote", "'"}, 2, 0, "A;B\t20240101-20241231;08:00-17:00(1111100)\r\nC\t\r\n",
        ".lst_ignore"},
    // A card number in the validity column is refused, not stored as a validity nobody can read.
    {"SecondColumnThatIsNoValidityIsSkipped", "white", "AB1;100000\r\nCD2;\r\nEF3;20240101\r\n", {}, 1, 2, "CD2;\r\n",
        ".lst_white"},
    // A camera's own form of a period, unquoted, is split by its ";" and read whole again; a line
    // whose halves make no period is still refused.
    {"UnquotedPeriodIsJoinedIntoOneValidity", "white",
        "AB1;20260101-20261231;08:00-17:00(1111100)\r\nCD2;20260101-20261231;08:00\r\n", {}, 1, 1,
        "AB1;\"20260101-20261231;08:00-17:00(1111100)\"\r\n", ".lst_white"},
    // "WHT 001;100": the blank made three fields of it; taken as WHT with number 1 it would be wrong.
    {"LineSplitIntoMoreFieldsIsSkipped", "wiegand", "WHT 001;100\r\nAB1;5\r\nCD2;6;\r\n", {}, 2, 1,
        "AB1;5\r\nCD2;6\r\n", ".lst"},
    {"PlateLongerThanACameraTakesIsSkipped", "white",
        "AB1\r\n" + QByteArray(65, 'X') + "\r\n" + QByteArray(64, 'Y') + "\r\n", {}, 2, 1,
        "AB1;\r\n" + QByteArray(64, 'Y') + ";\r\n", ".lst_white"},
    // UTF-8 without a mark is told from its bytes; a Windows-1252 file stays Windows-1252.
    {"Utf8FileIsReadAsUtf8", "white", "\xC3\x96RS-123\r\n", {}, 1, 0, "\xD6RS-123;\r\n", ".lst_white"},
    {"Windows1252FileIsReadAsBefore", "white", "\xD6RS-123\r\n", {}, 1, 0, "\xD6RS-123;\r\n", ".lst_white"},
    {"EncodingChosenByHand", "white", "\xC3\x96RS-123\r\n", {"--encoding", "windows-1252"}, 1, 0, "\xC3\x96RS-123;\r\n",
        ".lst_white"},
    {"FirstLineBeyondTheEndEmptiesTheList", "white", "AB12\r\n", {"--first-line", "5"}, 0, 0, "", ".lst_white"},
};

// Each generated test is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(Cli, CliImportTest, ::testing::ValuesIn(kImportCases),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// importLists seeds the wiegand, white, black and ignore lists in that order. The import then
// replaces only the white list: WH1 is gone and the lone "-" line is the one skipped.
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

TEST_F(CliTest, ImportAddsWithAddAndSaysWhyLinesWereSkipped)
{
    importLists("W1;1\r\n", "WH1;\r\nWH2;\r\n", "", "");
    writeFile(QStringLiteral("new.txt"), "plate;validity\r\nN1;\r\nWH1;\r\nN2;100000\r\n");
    const CliRun r = cli({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"),
        QStringLiteral("--add"), path(QStringLiteral("new.txt"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
        QStringLiteral("Imported %1 into the white list: 2 lines taken, 2 skipped\n")
            .arg(path(QStringLiteral("new.txt"))));
    // Equal plates are not merged: WH1 comes twice, as an import into an empty list would give it.
    EXPECT_EQ(stateFile(stateDir(), ".lst_white"), "WH1;\r\nWH2;\r\nN1;\r\nWH1;\r\n");
    // Skipped lines are reported on stderr, first as a count per reason and then each line with
    // its number, its text and the offending field.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Skipped: 2 not a validity\n"
                                              "line 1: \"plate;validity\" (not a validity: \"validity\")\n"
                                              "line 4: \"N2;100000\" (not a validity: \"100000\")\n")))
        << r.err.toStdString();

    const CliRun json
        = cli({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"), QStringLiteral("--json"),
            QStringLiteral("--first-line"), QStringLiteral("2"), path(QStringLiteral("new.txt"))});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonObject o = json.jsonLines().at(0);
    EXPECT_EQ(o.value("added").toBool(), false);
    EXPECT_EQ(o.value("entries").toInt(), 2);
    EXPECT_EQ(o.value("skippedBy").toObject().value("not a validity").toInt(), 1);
    const QJsonArray lines = o.value("skippedLines").toArray();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toObject().value("line").toInt(), 4);
    EXPECT_EQ(lines[0].toObject().value("field").toString(), QStringLiteral("100000"));
    EXPECT_EQ(stateFile(stateDir(), ".lst_white"), "N1;\r\nWH1;\r\n");

    // An unknown encoding name is bad usage, exit status 2.
    EXPECT_EQ(cli({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"),
                      QStringLiteral("--encoding"), QStringLiteral("latin-9"), path(QStringLiteral("new.txt"))})
                  .code,
        2);
}

// A path that does not exist and a path that is a directory both give exit 2 and "Cannot read
// <path>". The white list keeps its earlier content.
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

// The black list is imported with "," as its separator, and export writes it with that same
// separator: the quoted plate stays quoted and the empty validity leaves a trailing ",".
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

    // The white list was never imported in this test, so it exports as an empty file with 0
    // entries.
    const CliRun json = cli({QStringLiteral("export"), QStringLiteral("--json"), QStringLiteral("--list"),
        QStringLiteral("white"), path(QStringLiteral("white.txt"))});
    ASSERT_EQ(json.code, 0);
    EXPECT_EQ(json.jsonLines().at(0).value(QStringLiteral("entries")).toInt(), 0);
    EXPECT_EQ(readFile(path(QStringLiteral("white.txt"))), "");
}

// A target inside a missing folder is a file failure, exit 1, not a usage error.
TEST_F(CliTest, ExportToAnUnwritablePlaceFails)
{
    const CliRun r = cli({QStringLiteral("export"), QStringLiteral("--list"), QStringLiteral("white"),
        path(QStringLiteral("no-such-folder/out.txt"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

// A directory put where the white list file belongs makes every command stop with exit 2, even one
// that only touches the wiegand list. The import leaves .lst untouched, and the export creates no
// output file.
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

// Messages use the singular for a count of one ("1 line", "1 entry") and the plural for zero.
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
    // simplified() folds the help's line breaks and runs of blanks into single spaces, so the
    // phrases match however the help text is wrapped.
    const QString text = r.out.simplified();
    EXPECT_TRUE(
        text.contains(QStringLiteral("1 a device or file failed, lint has findings, or the state folder is locked by "
                                     "another copy")))
        << r.out.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 bad usage, an unknown device or unreadable files")))
        << r.out.toStdString();
}

}  // namespace
