// history: the records of the command line's own changes, reading them back, and taking records
// out (by date, by plate).
#include "CliTest.h"

#include <QDir>

namespace {

// The records of the history in text form: "list change plate before after command" per line.
QStringList changes(const CliRun& r)
{
    // Fields 0 to 2 of each line are dropped and fields 3 to 8 are joined with single spaces. An
    // empty field therefore leaves two spaces in a row: "white added AB1 -  import …" has "-" as
    // before and an empty after.
    QStringList out;
    for (const QString& line : r.outLines()) {
        const QStringList f = line.split(u'\t');
        // Lines with fewer than nine tab-separated fields are not records and are left out.
        if (f.size() >= 9)
            out.append(QStringList{f[3], f[4], f[5], f[6], f[7], f[8]}.join(u' '));
    }
    return out;
}

// The second import keeps AB1 but gives it a validity, drops CD2 and adds EF3. That yields one
// changed, one removed and one added record, on top of the two added by the first import.
TEST_F(CliTest, ImportReceiveSyncAndSendLeaveTheirRecords)
{
    writeFile(QStringLiteral("white1.txt"), "AB1\r\nCD2\r\n");
    ASSERT_EQ(cli({"import", "--list", "white", path("white1.txt")}).code, 0);
    writeFile(QStringLiteral("white2.txt"), "AB1;\"20260101-20261231;00:00-23:59(1111111)\"\r\nEF3\r\n");
    ASSERT_EQ(cli({"import", "--list", "white", path("white2.txt")}).code, 0);

    CliRun r = cli({"history"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList got = changes(r);
    const QString import1 = QStringLiteral("import ") + path("white1.txt");
    const QString import2 = QStringLiteral("import ") + path("white2.txt");
    // The first import's two records are checked in file order.
    EXPECT_EQ(got.mid(0, 2), (QStringList{"white added AB1 -  " + import1, "white added CD2 -  " + import1}));
    // The second import's three records are sorted before comparing, so only the set is checked
    // here, not the order.
    QStringList second = got.mid(2);
    second.sort();
    EXPECT_EQ(second,
        (QStringList{"white added EF3 -  " + import2,
            "white changed AB1  20260101-20261231;00:00-23:59(1111111) " + import2,
            "white removed CD2  - " + import2}));

    // A receive, then a send: the send is one record per list with the digest.
    DeviceEmulator& cam = camera();
    // The camera holds BL1 in black and only EF3 in white. The PC holds AB1 and EF3 in white, so
    // the receive adds BL1 to black and removes AB1 from white.
    cam.setList("black.txt", "BL1\r\n");
    cam.setList("white.txt", "EF3\r\n");
    addDevice(host(cam));
    // Each receive record's command is "receive " plus the host; the mid(8) below strips those
    // eight characters.
    ASSERT_EQ(cli({"receive", host(cam)}).code, 0);
    // The send writes one record per list with its camera and entry count: wiegand 0, white 1
    // (EF3), black 1 (BL1), ignore 0. These are compared unsorted, so the list order is checked
    // too.
    ASSERT_EQ(cli({"send"}).code, 0);
    r = cli({"history", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList received;
    QStringList sent;
    for (const QJsonObject& o : r.jsonLines()) {
        const QString command = o.value("command").toString();
        if (command.startsWith("receive "))
            received.append(o.value("list").toString() + u' ' + o.value("change").toString() + u' '
                + o.value("plate").toString() + u' ' + command.mid(8));
        if (command == "send") {
            sent.append(o.value("list").toString() + u' ' + o.value("camera").toString() + u' '
                + QString::number(o.value("entries").toInt()));
            // Each send record carries a digest 64 characters long.
            EXPECT_EQ(o.value("digest").toString().size(), 64);
        }
        // A missing "user" key would give a null string, so this checks that every record has one.
        EXPECT_FALSE(o.value("user").toString().isNull());
    }
    received.sort();
    EXPECT_EQ(received, (QStringList{"black added BL1 " + host(cam), "white removed AB1 " + host(cam)}));
    EXPECT_EQ(sent,
        (QStringList{"wiegand " + host(cam) + " 0", "white " + host(cam) + " 1", "black " + host(cam) + " 1",
            "ignore " + host(cam) + " 0"}));

    // A sync names its source.
    writeFile(QStringLiteral("black.csv"), "BL1\r\nBL2\r\n");
    // BL1 is already in black, so the sync adds only BL2, and asking for BL2 shows that single
    // record.
    ASSERT_EQ(cli({"sync", "--list", "black", path("black.csv")}).code, 0);
    r = cli({"history", "BL2"});
    EXPECT_EQ(changes(r), (QStringList{"black added BL2 -  sync " + path("black.csv")}));
}

TEST_F(CliTest, HistoryOfAPlateByDateAndItsDamagedLines)
{
    // The same file goes into white and black, giving AB1 two records; ZZ9 into ignore makes three
    // in all.
    writeFile(QStringLiteral("w.txt"), "AB1\r\n");
    ASSERT_EQ(cli({"import", "--list", "white", path("w.txt")}).code, 0);
    ASSERT_EQ(cli({"import", "--list", "black", path("w.txt")}).code, 0);
    writeFile(QStringLiteral("i.txt"), "ZZ9\r\n");
    ASSERT_EQ(cli({"import", "--list", "ignore", path("i.txt")}).code, 0);

    // The plate is asked for in lower case and both AB1 records still come back.
    CliRun r = cli({"history", "ab1"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.outLines().size(), 2);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // A range of today to today takes in all three records; starting tomorrow takes none; a word
    // that is not a date is bad usage, exit 2.
    EXPECT_EQ(cli({"history", "--since", today, "--until", today}).outLines().size(), 3);
    EXPECT_EQ(cli({"history", "--since", tomorrow}).outLines().size(), 0);
    EXPECT_EQ(cli({"history", "--since", "yesterday"}).code, 2);

    // A line of garbage is skipped and counted; the rest is read.
    const QStringList files = QDir(stateDir() + "/history").entryList({"*.jsonl"}, QDir::Files);
    // All records so far sit in one .jsonl file, which is the one damaged below.
    ASSERT_EQ(files.size(), 1);
    QFile f(stateDir() + "/history/" + files[0]);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // This appends a line that is not JSON and an object with neither a closing brace nor a
    // newline. Both count as damaged, and the three good records still print.
    f.write("not json at all\n{\"set\":\"x\"");
    f.close();
    r = cli({"history"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.outLines().size(), 3);
    EXPECT_TRUE(r.err.contains("2 damaged lines")) << r.err.toStdString();
}

TEST_F(CliTest, ForgetNeedsYesAndPurgeRemovesOlderRecords)
{
    writeFile(QStringLiteral("w.txt"), "AB1\r\nCD2\r\n");
    ASSERT_EQ(cli({"import", "--list", "white", path("w.txt")}).code, 0);
    // Without --yes the forget exits 1 and removes nothing, so both records remain.
    CliRun r = cli({"history", "--forget", "AB1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(cli({"history"}).outLines().size(), 2);
    // With --yes only AB1's record goes, and CD2's stays.
    r = cli({"history", "--forget", "AB1", "--yes"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(cli({"history", "AB1"}).outLines().size(), 0);
    EXPECT_EQ(cli({"history"}).outLines().size(), 1);

    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // Purging before tomorrow removes every record made today, leaving none.
    r = cli({"history", "--purge-before", tomorrow});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(cli({"history"}).outLines().size(), 0);
}

}  // namespace
