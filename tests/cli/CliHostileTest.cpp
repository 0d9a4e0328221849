// The command-line program against odd state folders, control characters in an import and a
// camera that answers two bytes a second.

#include "CliTest.h"

#include <QDir>

#include <sys/stat.h>

namespace {

using CliHostile = CliTest;

TEST_F(CliHostile, StateFolderWritableByOthersIsRefusedWithTheFix)
{
    // A device is added first so the settings file exists and can be compared byte for byte after
    // the refused commands.
    addDevice(QStringLiteral("cam-1"));
    const QByteArray folder = QFile::encodeName(stateDir());
    const QByteArray before = readFile(stateDir() + "/KOVA_List.ini");

#ifdef _WIN32
    GTEST_SKIP() << "no POSIX file modes on Windows";
#endif
    ::chmod(folder.constData(), 0777);
    // The commands are one that only reads, one that would change the device list, and one that
    // would write a file outside the folder. Each must exit 2 and name the mode and the chmod
    // command that takes away group and other write bits.
    for (const QStringList& words : {QStringList{"devices"}, QStringList{"devices", "remove", "cam-1"},
             QStringList{"export", "--list", "white", path("out.txt")}}) {
        const CliRun r = cli(words);
        EXPECT_EQ(r.code, 2) << words.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("can be written by every user (mode 0777)")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("chmod go-w '" + stateDir() + "'")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The remove never happened and the export file was never made.
    EXPECT_EQ(readFile(stateDir() + "/KOVA_List.ini"), before);
    EXPECT_FALSE(QFile::exists(path("out.txt")));

    ::chmod(folder.constData(), 0700);
    const CliRun fixed = cli({"devices"});
    EXPECT_EQ(fixed.code, 0) << fixed.err.toStdString();
    EXPECT_TRUE(fixed.out.contains("cam-1"));
}

TEST_F(CliHostile, LinkedStateFileIsReportedAndItsTargetLeftAlone)
{
    addDevice(QStringLiteral("cam-1"));
    writeFile("other.txt", "leave me\n");
    // The white list file is removed first so a link can take its name.
    QFile::remove(stateDir() + "/KOVA_List.lst_white");
#ifdef _WIN32
    GTEST_SKIP() << "QFile::link makes a shortcut file on Windows, not a link";
#endif
    ASSERT_TRUE(QFile::link(path("other.txt"), stateDir() + "/KOVA_List.lst_white"));
    // The password is given on standard input, ended by a newline.
    const CliRun r = cli({"devices", "add", "cam-2", "--user", "admin"}, QByteArray(kTestPassword) + '\n');
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("is not a regular file but a symbolic link")) << r.err.toStdString();
    // The file the link points at keeps its bytes.
    EXPECT_EQ(readFile(path("other.txt")), QByteArray("leave me\n"));
}

TEST_F(CliHostile, ImportTellsHowManyEntriesLostControlCharacters)
{
    // The literal is split after "\x01" because otherwise the hex escape would also take in the
    // following "B1" characters. The first plate has a control character inside it, the second
    // validity ends with one, and the third entry is plain.
    writeFile("in.txt",
        "\"A\x01"
        "B1\";\r\n\"AB2\";\"20240101-20241231;00:00-23:59(1111111)\x02\"\r\nAB3;\r\n");
    const CliRun r = cli({"import", "--list", "white", path("in.txt")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // All three lines are taken; two entries lost a control character and none is skipped.
    EXPECT_TRUE(r.out.contains("3 lines taken, 0 skipped (2 entries had control characters")) << r.out.toStdString();
    // The stored list holds the entries without their control characters.
    EXPECT_EQ(readFile(stateDir() + "/KOVA_List.lst_white"),
        QByteArray("AB1;\r\nAB2;\"20240101-20241231;00:00-23:59(1111111)\"\r\nAB3;\r\n"));

    const CliRun j = cli({"--json", "import", "--list", "white", path("in.txt")});
    ASSERT_EQ(j.jsonLines().size(), 1u);
    // In JSON the same count is in "cleaned".
    EXPECT_EQ(j.jsonLines()[0].value("cleaned").toInt(), 2);
}

TEST_F(CliHostile, ReceiveTellsHowManyEntriesLostControlCharacters)
{
    DeviceEmulator& cam = camera();
    // The NUL is appended as a char so the std::string keeps it; a literal would end at it. It
    // sits inside the second plate.
    cam.setList("white.txt", std::string("WH1\r\nW") + '\0' + "H2\r\nWH3\r\nWH4\r\n");
    addDevice(host(cam));
    const CliRun r = cli({"receive", host(cam)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("white.txt: 4 entries (1 entry had control characters")) << r.out.toStdString();
    // The next start reads all four back.
    EXPECT_EQ(readFile(stateDir() + "/KOVA_List.lst_white"), QByteArray("WH1;\r\nWH2;\r\nWH3;\r\nWH4;\r\n"));
}

// A camera whose status answer would take over an hour (8 KiB at two bytes a second): only the
// time allowed ends it. The limit is ample for a healthy camera however busy the machine is.
EmulatorConfig tricklingCamera()
{
    // At 2 bytes a second, 8192 status bytes take 4096 seconds, so only --max-time can end the
    // request.
    EmulatorConfig slow;
    slow.trickleBytesPerSecond = 2;
    slow.statusBytes = 8192;
    return slow;
}

// The limit in seconds, passed as command-line text.
const char* const kMaxTime = "6";

TEST_F(CliHostile, MaxTimeEndsADeviceThatTrickles)
{
    DeviceEmulator& cam = camera(tricklingCamera());
    DeviceEmulator& good = camera();
    addDevice(host(cam));
    addDevice(host(good));

    // The limit holds for each device on its own, so the healthy camera still answers "ok" while
    // the slow one fails. One failure makes the exit code 1.
    const CliRun r = cli({"check", host(cam), host(good), "--max-time", kMaxTime});
    EXPECT_EQ(r.code, 1);
    // The failure once, in the device's line.
    EXPECT_TRUE(r.out.contains(host(cam)
        + ": failed (KOVA software version incompatible, please update: the time allowed for the device ran out)"))
        << r.out.toStdString();
    // The slow device's failure shows only on its standard-output line and not again on standard
    // error.
    EXPECT_FALSE(r.err.contains(host(cam))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(host(good) + ": ok")) << r.out.toStdString();

    // A receive from the slow camera fails the same way, with the reason on standard error.
    const CliRun recv = cli({"receive", host(cam), "--max-time", kMaxTime});
    EXPECT_EQ(recv.code, 1);
    EXPECT_TRUE(recv.err.contains("the time allowed for the device ran out")) << recv.err.toStdString();
}

TEST_F(CliHostile, MaxTimeEndsASlowCameraOfASendAndTheOthersAreServed)
{
    // The PC lists hold one wiegand and one white entry, and the other two lists are empty.
    importLists("AB12;7\r\n", "WH1;\r\n", "", "");
    DeviceEmulator& cam = camera(tricklingCamera());
    DeviceEmulator& good = camera();
    addDevice(host(cam));
    addDevice(host(good));

    const CliRun r = cli({"send", "--max-time", kMaxTime});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(host(cam)
        + ": failed (KOVA software version incompatible, please update: the time allowed for the device ran out)"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(host(good) + ": sent")) << r.out.toStdString();
    // The healthy camera gets the white list in its own form, without the ";".
    EXPECT_EQ(good.list("white.txt"), "WH1\r\n");
    // No upload reached the slow camera: its send ended before any PUT.
    for (const ReceivedRequest& req : cam.requests())
        EXPECT_NE(req.method, "PUT") << req.path;
}

TEST_F(CliHostile, MaxTimeNeedsSecondsAndIsExplained)
{
    // Zero, a negative number, a word and a value too large are all refused with exit 2.
    for (const char* bad : {"0", "-1", "x", "100000"}) {
        const CliRun r = cli({"send", "--max-time", bad});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_TRUE(r.err.contains("--max-time needs a number of seconds")) << r.err.toStdString();
    }
    // A command that talks to no device does not accept --max-time.
    EXPECT_EQ(cli({"devices", "--max-time", "5"}).code, 2);
    // Each of the three commands that talk to devices documents the option in its help.
    for (const char* command : {"send", "receive", "check"}) {
        const CliRun help = cli({command, "--help"});
        EXPECT_TRUE(help.out.contains("--max-time SECONDS")) << command;
        EXPECT_TRUE(help.out.contains("Cancel does this by hand")) << command;
    }
}

}  // namespace
