// kova-list-cli send --dry-run, the camera copies kept before a send, restore, and the check after
// a send, against emulated cameras.

#include "CliTest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {

class CliSafetyTest : public CliTest
{
protected:
    // The PC's lists are imported for every test; the comment below shows how the camera should
    // hold them after a send.
    void SetUp() override
    {
        CliTest::SetUp();
        // On the device: "AB12$7", "CD34$8" / "WH1", "WH2" / "BL1;20240101-20241231;00:00-23:59(1111111)" / "IG1".
        importLists("AB12;7\r\nCD34;8\r\n", "WH1;\r\nWH2;\r\n", "BL1;\"20240101-20241231;00:00-23:59(1111111)\"\r\n",
            "IG1;\r\n");
    }

    static void hold(DeviceEmulator& cam, const std::array<std::string, 4>& files)
    {
        // Index p pairs each text with the camera file at the same place in listFiles().
        for (size_t p = 0; p < files.size(); ++p)
            cam.setList(DeviceEmulator::listFiles()[p], files[p]);
    }
    static std::array<std::string, 4> held(const DeviceEmulator& cam)
    {
        std::array<std::string, 4> files;
        for (size_t p = 0; p < files.size(); ++p)
            files[p] = cam.list(DeviceEmulator::listFiles()[p]);
        return files;
    }
    // Counts uploads, so a test can show that nothing was written to a camera.
    static int puts(const DeviceEmulator& cam)
    {
        int n = 0;
        for (const ReceivedRequest& r : cam.requests())
            n += r.method == "PUT" ? 1 : 0;
        return n;
    }
    QStringList copies(const DeviceEmulator& cam) const
    {
        QString folder = host(cam);
        // The ':' of the host is written as "%3A" to match the camera's folder name under
        // backup/cameras.
        folder.replace(u':', QStringLiteral("%3A"));
        return QDir(stateDir() + QStringLiteral("/backup/cameras/") + folder)
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Wiegand: one plate to add. White: one to remove. Black: a validity to change. Ignore: the same.
const std::array<std::string, 4> kDiffering{
    "AB12$7\r\n", "WH1\r\nWH2\r\nOLD\r\n", "BL1;20240101-20991231;00:00-23:59(1111111)\r\n", "IG1\r\n"};
// What a send of the fixture's lists leaves on a camera; a camera holding this needs no change.
const std::array<std::string, 4> kSame{
    "AB12$7\r\nCD34$8\r\n", "WH1\r\nWH2\r\n", "BL1;20240101-20241231;00:00-23:59(1111111)\r\n", "IG1\r\n"};

TEST_F(CliSafetyTest, DryRunCountsWhatASendWouldChangeOnEachCameraAndChangesNothing)
{
    DeviceEmulator& differing = camera();
    DeviceEmulator& same = camera();
    hold(differing, kDiffering);
    hold(same, kSame);
    addDevice(host(differing));
    addDevice(host(same));

    // --entries adds one "entry" object per change, and --parallel 2 serves both cameras at once.
    const CliRun r = cli({QStringLiteral("send"), QStringLiteral("--dry-run"), QStringLiteral("--entries"),
        QStringLiteral("--parallel"), QStringLiteral("2"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject preview;
    QJsonObject identical;
    std::vector<QJsonObject> entries;
    QJsonObject summary;
    for (const QJsonObject& o : r.jsonLines()) {
        const QString type = o.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("preview"))
            (o.value(QStringLiteral("identical")).toBool() ? identical : preview) = o;
        else if (type == QLatin1String("entry"))
            entries.push_back(o);
        else if (type == QLatin1String("summary"))
            summary = o;
    }
    EXPECT_EQ(preview.value(QStringLiteral("host")).toString(), host(differing));
    EXPECT_EQ(identical.value(QStringLiteral("host")).toString(), host(same));
    const QJsonArray lists = preview.value(QStringLiteral("lists")).toArray();
    ASSERT_EQ(lists.size(), 4);
    // One row per list, giving added, removed and changed: wiegand gains CD34, white loses OLD,
    // black's validity changes, and ignore is identical.
    const int want[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int p = 0; p < 4; ++p) {
        const QJsonObject l = lists.at(p).toObject();
        EXPECT_EQ(l.value(QStringLiteral("added")).toInt(), want[p][0]) << p;
        EXPECT_EQ(l.value(QStringLiteral("removed")).toInt(), want[p][1]) << p;
        EXPECT_EQ(l.value(QStringLiteral("changed")).toInt(), want[p][2]) << p;
        EXPECT_EQ(l.value(QStringLiteral("identical")).toBool(), p == 3) << p;
    }
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].value(QStringLiteral("plate")).toString(), "CD34");
    EXPECT_EQ(entries[0].value(QStringLiteral("change")).toString(), "added");
    EXPECT_EQ(entries[1].value(QStringLiteral("plate")).toString(), "OLD");
    // For the changed black entry, "before" holds the camera's current validity.
    EXPECT_EQ(entries[2].value(QStringLiteral("before")).toString(), "20240101-20991231;00:00-23:59(1111111)");
    EXPECT_EQ(summary.value(QStringLiteral("changing")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("same")).toInt(), 1);

    // Nothing written to the cameras, nothing kept, nothing logged as a send.
    EXPECT_EQ(puts(differing) + puts(same), 0);
    EXPECT_EQ(held(differing), kDiffering);
    EXPECT_TRUE(copies(differing).isEmpty());

    const CliRun text = cli({QStringLiteral("send"), QStringLiteral("--dry-run"), host(same)});
    EXPECT_EQ(text.code, 0);
    EXPECT_TRUE(text.out.contains(host(same) + QStringLiteral(": holds the PC's lists already")))
        << text.out.toStdString();
}

TEST_F(CliSafetyTest, SendKeepsTheCamerasListsAndRestoreBringsThemBack)
{
    DeviceEmulator& cam = camera();
    hold(cam, kDiffering);
    addDevice(host(cam));

    // The send leaves the camera with the PC's lists and keeps exactly one copy of what it held
    // before.
    CliRun r = cli({QStringLiteral("send")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(held(cam), kSame);
    QStringList kept = copies(cam);
    ASSERT_EQ(kept.size(), 1);

    // With --no-backup, no further copy is kept.
    r = cli({QStringLiteral("send"), QStringLiteral("--no-backup")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(copies(cam), kept);

    // A copy name that does not exist exits 2 and lists the copies there are; the camera is left
    // alone.
    r = cli({QStringLiteral("restore"), host(cam), QStringLiteral("--from"), QStringLiteral("20000101-000000")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(kept.front())) << r.err.toStdString();
    EXPECT_EQ(held(cam), kSame);

    // Restoring the kept copy puts the camera's old lists back.
    r = cli({QStringLiteral("restore"), host(cam), QStringLiteral("--from"), kept.front(), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(held(cam), kDiffering);
    // What the camera held before the restore was kept as well.
    EXPECT_EQ(copies(cam).size(), 2);

    r = cli({QStringLiteral("log")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("restore"))) << r.out.toStdString();
}

TEST_F(CliSafetyTest, RestorePrintsEachListsCountInTheCopyAndOnTheCameraAndRefusesAnOddCopy)
{
    DeviceEmulator& cam = camera();
    hold(cam, kDiffering);
    addDevice(host(cam));
    ASSERT_EQ(cli({QStringLiteral("send")}).code, 0);
    const QStringList kept = copies(cam);
    ASSERT_EQ(kept.size(), 1);

    // Without --from, the restore uses the one kept copy. White held WH1, WH2 and OLD before the
    // send, so 3 in the copy and 2 now; wiegand held only AB12, so 1 against 2.
    CliRun r = cli({QStringLiteral("restore"), host(cam)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("white.txt: 3 entries in the copy, 2 on the camera now")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("wiegandlist.txt: 1 entry in the copy, 2 on the camera now")))
        << r.out.toStdString();
    EXPECT_EQ(held(cam), kDiffering);

#ifdef _WIN32
    GTEST_SKIP() << "QFile::link makes a shortcut file on Windows, not a link";
#endif
    // A list file replaced by a link is not sent, whatever it points to.
    QString folder = host(cam);
    folder.replace(u':', QStringLiteral("%3A"));
    // The copy's white list is replaced by a link to a path that does not exist.
    const QString file = stateDir() + QStringLiteral("/backup/cameras/") + folder + u'/' + kept.front() + "/white.txt";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere.txt")), file));
    hold(cam, kSame);
    // The restore refuses the linked file with exit 1 and "not sent", and the camera keeps what it
    // holds.
    r = cli({QStringLiteral("restore"), host(cam), QStringLiteral("--from"), kept.front()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("not sent"))) << r.err.toStdString();
    EXPECT_EQ(held(cam), kSame);
}

TEST_F(CliSafetyTest, PruneAppliesTheCapByHandAndKeepsANewCapAsASetting)
{
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    QString folder = host(cam);
    folder.replace(u':', QStringLiteral("%3A"));
    const QString root = stateDir() + QStringLiteral("/backup/cameras/");
    // Two old copies of this camera, one of a camera no longer in the list, and a broken-off one.
    for (const QString& copy :
        {folder + QStringLiteral("/20200101-000000"), folder + QStringLiteral("/20200102-000000"),
            QStringLiteral("gone/20200101-000000"), folder + QStringLiteral("/.partial-20200101-000000")}) {
        ASSERT_TRUE(QDir().mkpath(root + copy));
        QFile f(root + copy + QStringLiteral("/white.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("WH1\r\n");
    }

    CliRun r = cli({QStringLiteral("prune"), QStringLiteral("--dry-run")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The dry run would remove the older of the camera's two copies under the 90-day default. It
    // counts 3 copies of 2 cameras, leaving the partial folder out, and removes nothing.
    EXPECT_TRUE(r.out.contains(QStringLiteral("would remove %1/20200101-000000 (older than 90 days)").arg(folder)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Camera copies: 3 copies of 2 cameras")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 camera no longer in the device list"))) << r.out.toStdString();
    EXPECT_TRUE(QDir(root + folder + QStringLiteral("/20200101-000000")).exists());

    r = cli({QStringLiteral("prune"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The real run removes the older copy and the partial folder. The summary counts only the
    // copy, so "removed" is 1.
    EXPECT_FALSE(QDir(root + folder + QStringLiteral("/20200101-000000")).exists());
    EXPECT_FALSE(QDir(root + folder + QStringLiteral("/.partial-20200101-000000")).exists());
    // Each camera's newest copy stays, however old.
    EXPECT_TRUE(QDir(root + folder + QStringLiteral("/20200102-000000")).exists());
    // The copy of the unlisted camera stays.
    EXPECT_TRUE(QDir(root + QStringLiteral("gone/20200101-000000")).exists());
    const auto objects = r.jsonLines();
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.back().value(QStringLiteral("type")).toString(), "summary");
    EXPECT_EQ(objects.back().value(QStringLiteral("removed")).toInt(), 1);
    EXPECT_EQ(objects.back().value(QStringLiteral("unlistedCameras")).toInt(), 1);

    // Passing limits on the command line applies them now and stores them, so the next dry run
    // reports the same cap without being given it.
    r = cli({QStringLiteral("prune"), QStringLiteral("--max-age"), QStringLiteral("0"), QStringLiteral("--max-size"),
        QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("cap 1 MB, no age limit"))) << r.out.toStdString();
    r = cli({QStringLiteral("prune"), QStringLiteral("--dry-run")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("cap 1 MB, no age limit"))) << r.out.toStdString();

    // A limit that is not a number is bad usage, exit 2.
    EXPECT_EQ(cli({QStringLiteral("prune"), QStringLiteral("--max-age"), QStringLiteral("x")}).code, 2);
    r = cli({QStringLiteral("prune"), QStringLiteral("--help")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("--max-size MB"))) << r.out.toStdString();
}

TEST_F(CliSafetyTest, AFailedBackupDownloadStopsThatCamerasSend)
{
    EmulatorConfig failing;
    // The camera fails the download of its black list, so its copy cannot be made before the send.
    failing.failDownload = "black.txt";
    DeviceEmulator& cam = camera(failing);
    DeviceEmulator& good = camera();
    hold(cam, kDiffering);
    addDevice(host(cam));
    addDevice(host(good));

    CliRun r = cli({QStringLiteral("send"), QStringLiteral("--json"), QStringLiteral("--no-check")});
    EXPECT_EQ(r.code, 1);
    const auto objects = r.jsonLines();
    ASSERT_GE(objects.size(), 2u) << r.out.toStdString();
    // The first object is the failing camera, refused with "backup-failed" and without any upload;
    // the healthy camera is still sent.
    EXPECT_EQ(objects[0].value(QStringLiteral("reason")).toString(), "backup-failed");
    EXPECT_EQ(puts(cam), 0);
    EXPECT_EQ(held(cam), kDiffering);
    EXPECT_TRUE(objects[1].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(held(good), kSame);

    // --backup and --no-backup together are bad usage.
    EXPECT_EQ(cli({QStringLiteral("send"), QStringLiteral("--backup"), QStringLiteral("--no-backup")}).code, 2);
    // With no copy to make, the same camera takes the lists.
    r = cli({QStringLiteral("send"), host(cam), QStringLiteral("--no-backup"), QStringLiteral("--no-check")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(held(cam), kSame);
}

TEST_F(CliSafetyTest, ACameraThatKeepsItsOldListFailsTheCheckUnlessItIsSwitchedOff)
{
    EmulatorConfig stubborn;
    // The camera takes the white upload but keeps its old white list.
    stubborn.ignoreUpload = "white.txt";
    DeviceEmulator& cam = camera(stubborn);
    hold(cam, kDiffering);
    addDevice(host(cam));

    CliRun r = cli({QStringLiteral("send"), QStringLiteral("--json"), QStringLiteral("--no-backup")});
    EXPECT_EQ(r.code, 1);
    ASSERT_FALSE(r.jsonLines().empty());
    const QJsonObject device = r.jsonLines().front();
    EXPECT_EQ(device.value(QStringLiteral("reason")).toString(), "check-failed");
    EXPECT_EQ(device.value(QStringLiteral("reasonText")).toString(),
        "the camera holds 3 lines where 2 were sent, the first difference at line 3");

    // With --no-check, nothing is read back and the same send exits 0.
    r = cli({QStringLiteral("send"), QStringLiteral("--no-backup"), QStringLiteral("--no-check")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

}  // namespace

TEST_F(CliSafetyTest, BackupsListsEachKeptCopyWithItsTimeAndEntries)
{
    DeviceEmulator& cam = camera();
    DeviceEmulator& other = camera();
    hold(cam, kDiffering);
    addDevice(host(cam));
    addDevice(host(other));
    CliRun r = cli({QStringLiteral("backups")});
    // Before any send, no copy exists and the command prints nothing with exit 0.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    ASSERT_EQ(cli({QStringLiteral("send"), host(cam)}).code, 0);
    const QStringList kept = copies(cam);
    ASSERT_EQ(kept.size(), 1);
    // The copy's folder name is read as yyyyMMdd-HHmmss and shown as yyyy-MM-dd HH:mm:ss.
    const QString time = QDateTime::fromString(kept.front(), QStringLiteral("yyyyMMdd-HHmmss"))
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Listing all cameras or only this one gives the same single line: host, copy name, time, and
    // each list's entry count.
    for (const QStringList& args : {QStringList{"backups"}, QStringList{"backups", host(cam)}}) {
        r = cli(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.outLines(),
            QStringList({host(cam) + u'\t' + kept.front() + u'\t' + time + "\twiegand 1, white 3, black 1, ignore 1"}));
    }
    // A camera without copies gives empty output and exit 0.
    r = cli({QStringLiteral("backups"), host(other)});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.isEmpty());

    r = cli({QStringLiteral("backups"), QStringLiteral("--json")});
    ASSERT_EQ(r.jsonLines().size(), 1u) << r.out.toStdString();
    const QJsonObject o = r.jsonLines().front();
    EXPECT_EQ(o.value("type").toString(), "backup");
    EXPECT_EQ(o.value("name").toString(), kept.front());
    EXPECT_EQ(o.value("entries").toObject().value("white").toInt(), 3);

    // A copy that does not read as lists is named, and the status says so.
    QString folder = host(cam);
    folder.replace(u':', QStringLiteral("%3A"));
    QFile broken(stateDir() + QStringLiteral("/backup/cameras/") + folder + u'/' + kept.front() + "/white.txt");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The length is given so the QByteArray keeps all three NUL bytes instead of ending at the
    // first.
    broken.write(QByteArray("\0\0\0", 3));
    broken.close();
    r = cli({QStringLiteral("backups")});
    // A copy whose list cannot be read is marked "unreadable" and makes the exit code 1.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("unreadable"))) << r.out.toStdString();
}
