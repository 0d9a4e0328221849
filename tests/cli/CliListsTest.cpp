// find and lint: read-only looks at the four lists.
#include "CliTest.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>

namespace {

// Fixture that writes the list files directly, bypassing the import's checks, so lint and find can
// see entries the import would refuse.
class CliListsTest : public CliTest
{
protected:
    // Writes the four list files of the state folder as given (entries the import would refuse too).
    void writeState(
        const QByteArray& wiegand, const QByteArray& white, const QByteArray& black, const QByteArray& ignore)
    {
        // The state folder may not exist yet; mkpath creates it before the first write.
        ASSERT_TRUE(QDir().mkpath(stateDir()));
        // Each suffix is added to the same base name, one file per list in the order wiegand,
        // white, black, ignore.
        const std::pair<const char*, QByteArray> files[]
            = {{".lst", wiegand}, {".lst_white", white}, {".lst_black", black}, {".lst_ignore", ignore}};
        for (const auto& [suffix, bytes] : files) {
            QFile f(stateDir() + QStringLiteral("/KOVA_List") + QLatin1String(suffix));
            // WriteOnly truncates, so a second writeState replaces the earlier contents.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
};

// "ab123" matches "AB-123" and "ab 123", so find ignores case, the dash and the space. Each match
// prints its list, its row counted from 1, the plate and the list's value, which is empty for
// white.
TEST_F(CliListsTest, FindPrintsEachMatchWithListAndRow)
{
    // Texts with a space or the separator in them are quoted, as the list files keep them.
    writeState(
        "AB-123;7\r\nCD1;8\r\n", "\"ab 123\";\r\nZZ1;\r\n", "XY1;\"20240101-20240614;00:00-23:59(1111111)\"\r\n", "");
    CliRun r = cli({QStringLiteral("find"), QStringLiteral("ab123")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{"wiegand\t1\tAB-123\t7", "white\t1\tab 123\t"}));

    // "0614" appears only in the black entry's validity, so find also searches validity text.
    r = cli({QStringLiteral("find"), QStringLiteral("0614"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0);
    const auto lines = r.jsonLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].value("list").toString(), QStringLiteral("black"));
    EXPECT_EQ(lines[0].value("row").toInt(), 1);
    EXPECT_EQ(lines[0].value("plate").toString(), QStringLiteral("XY1"));
    EXPECT_EQ(lines[0].value("validity").toString(), QStringLiteral("20240101-20240614;00:00-23:59(1111111)"));

    // Nothing found exits 1, as grep does; a missing or blank text is bad usage.
    r = cli({QStringLiteral("find"), QStringLiteral("QQQ")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    r = cli({QStringLiteral("find"), QStringLiteral("QQQ"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(cli({QStringLiteral("find")}).code, 2);
    EXPECT_EQ(cli({QStringLiteral("find"), QStringLiteral("  ")}).code, 2);
}

TEST_F(CliListsTest, LintExitsOneOnFindingsAndZeroOnCleanLists)
{
    // Lists with nothing to report exit 0 and print nothing.
    writeState("W1;1\r\n", "AB1;\r\n", "CD1;\r\n", "");
    CliRun r = cli({QStringLiteral("lint")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    // "AB-1" in white and "ab1" in black count as the same plate, so each list reports
    // white-and-black. "ab1" twice in black is a duplicate on rows 1 and 2, and OLD's validity has
    // ended.
    writeState("W1;1\r\n", "AB-1;\r\nOLD;\"20200101-20200102;00:00-23:59(1111111)\"\r\n", "ab1;\r\nab1;\r\n", "");
    r = cli({QStringLiteral("lint"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1);
    QStringList kinds;
    for (const QJsonObject& o : r.jsonLines())
        kinds << o.value("list").toString() + u':' + o.value("kind").toString();
    // The findings come in this order: both white-and-black, then the duplicate, then the ended
    // entry.
    EXPECT_EQ(kinds, (QStringList{"white:white-and-black", "black:white-and-black", "black:duplicate", "white:ended"}));
    // The third finding is the duplicate, and it names both rows.
    const QJsonObject dup = r.jsonLines()[2];
    EXPECT_EQ(dup.value("rows").toArray(), (QJsonArray{1, 2}));

    r = cli({QStringLiteral("lint")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.outLines().size(), 4);
    // The text form prints the list, the kind and "rows N", tab-separated, followed by the detail.
    EXPECT_TRUE(r.outLines()[3].startsWith(QLatin1String("white\tended\trows 2\t"))) << r.out.toStdString();
}

TEST_F(CliListsTest, UnreadableStateStopsFindAndLintWithTwo)
{
    writeState("W1;1\r\n", "", "", "");
    // A folder put where the white list file belongs cannot be read as a file.
    QFile::remove(stateDir() + QStringLiteral("/KOVA_List.lst_white"));
    ASSERT_TRUE(QDir(stateDir()).mkdir(QStringLiteral("KOVA_List.lst_white")));
    // Both commands stop with exit 2, print nothing on standard output and say the lists could not
    // be read completely.
    for (const QStringList& command : {QStringList{"find", "W1"}, QStringList{"lint"}}) {
        const CliRun r = cli(command);
        EXPECT_EQ(r.code, 2) << command.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QLatin1String("could not be read completely")));
    }
}

}  // namespace

namespace {

TEST_F(CliListsTest, LintReportsPlainHttpDevicesAndWeakPasswordsWithoutShowingThem)
{
    struct Device {
        const char* host;
        const char* user;
        const char* password;
    };
    // Each device probes one rule. A host without a scheme counts as plain http. The weak
    // passwords are a common default, the user name in another case, and a short run of digits.
    // The last entry has nothing to report.
    const Device devices[] = {
        {"127.0.0.1:1", "admin", kTestPassword},        // plain http, as every host without a scheme
        {"https://10.0.0.2", "admin", "admin"},         // a well-known default
        {"https://10.0.0.3", "oper", "OPER"},           // the user name
        {"https://10.0.0.4", "admin", "12345"},         // a well-known default
        {"https://10.0.0.5", "admin", "Long-3nough!"},  // nothing to report
    };
    for (const Device& d : devices)
        addDevice(QString::fromLatin1(d.host), QString::fromLatin1(d.user), d.password);
    const CliRun r = cli({QStringLiteral("lint"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1);
    QStringList found;
    for (const QJsonObject& o : r.jsonLines()) {
        // For a device finding, "list" is "devices" and "plate" holds the host.
        found << o.value("list").toString() + u':' + o.value("kind").toString() + u':' + o.value("plate").toString();
        // The detail never shows the password it judges.
        EXPECT_FALSE(o.value("detail").toString().contains(QStringLiteral("12345")));
    }
    EXPECT_EQ(found,
        (QStringList{"devices:plain-http:127.0.0.1:1", "devices:weak-password:https://10.0.0.2",
            "devices:weak-password:https://10.0.0.3", "devices:weak-password:https://10.0.0.4"}));
    const CliRun text = cli({QStringLiteral("lint")});
    EXPECT_TRUE(text.out.contains(QStringLiteral("the password travels unencrypted"))) << text.out.toStdString();
    // Nor does the text form show the password that only differs in case from the user name.
    EXPECT_FALSE(text.out.contains(QStringLiteral("OPER")));
}

}  // namespace
