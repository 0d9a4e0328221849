// Keeping a camera's lists before a send, and sending a kept copy back, against an emulated camera.

#include "device/CameraBackup.h"
#include "DeviceTransferFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// Every test talks to the fixture's emulated camera with the password "secret".
class CameraBackupTest : public EmulatedCameraTest
{
protected:
    CameraBackupTest()
        : EmulatedCameraTest("secret")
    {}

    void SetUp() override
    {
        // The state folder is checked before the base SetUp runs, so no camera is set up for a
        // test that cannot keep copies.
        ASSERT_TRUE(state.isValid());
        EmulatedCameraTest::SetUp();
    }

    // Send options that keep a copy of the camera's current lists under the state folder, named
    // after the current time, before the send goes on. The hook reports success when
    // KeepCameraCopy returns a non-empty copy name. checkAfterSend adds the check that follows a
    // send.
    SendOptions keeping()
    {
        SendOptions o;
        o.checkAfterSend = true;
        // The copy is filed under the camera's hostname, which is how CameraCopies finds it again
        // below.
        o.keep = [this](const THostInfo& d, const DeviceFiles& files, QString* error) {
            return !KeepCameraCopy(state.path(), d.hostname, files, QDateTime::currentDateTime(), error).isEmpty();
        };
        return o;
    }
    // Loads the four pages onto the emulated camera in the order of DeviceEmulator::listFiles().
    void holdOnCamera(const std::array<std::string, 4>& content)
    {
        for (size_t p = 0; p < content.size(); ++p)
            emu.setList(DeviceEmulator::listFiles()[p], content[p]);
    }
    // Only the white page (index 1) gets an entry, PC1; the other three pages are empty.
    static DeviceListSnapshot pcLists()
    {
        DeviceListSnapshot lists;
        ListEntry e;
        e.first = QStringLiteral("PC1");
        lists[1].push_back(e);
        return lists;
    }

    QTemporaryDir state;
};

// Lone CR, no final line break, a Latin-1 byte, a blank line: kept exactly, not as read.
const std::array<std::string, 4> kOddFiles{"AB1$12\r\nCD2$7", "W1\rW2;a;b\n\nW3\xE9\r\n", "", "IG1\r\n"};

TEST_F(CameraBackupTest, KeptCopyIsByteForByteWhatTheCameraHeld)
{
    holdOnCamera(kOddFiles);
    DeviceTransfer t(http, events());
    t.setSendOptions(keeping());
    ASSERT_TRUE(t.SendToDevice(device(), pcLists()));
    EXPECT_TRUE(messages.empty());
    // The send did replace white.txt, so the odd bytes checked below can only come from the copy
    // taken before it.
    EXPECT_EQ(emu.list("white.txt"), "PC1\r\n");

    // Exactly one copy exists, because there was exactly one send.
    const QStringList copies = CameraCopies(state.path(), device().hostname);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(IsCameraCopyName(copies.front()));
    const QString folder = CameraCopiesFolder(state.path(), device().hostname) + u'/' + copies.front();
    // The copy lies under <state>/backup/cameras/<folder name of the host>/<copy>, and the ':' of
    // the host's port becomes %3A.
    EXPECT_EQ(folder,
        state.path() + QStringLiteral("/backup/cameras/127.0.0.1%3A") + QString::number(emu.port()) + u'/'
            + copies.front());
#ifndef _WIN32
    // POSIX modes; on Windows the copies are private by lying in the user's own AppData.
    const auto ownerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Qt's User bits mirror the bits of whoever runs the test, so they are masked out. Both
    // folders must then show only the owner's read, write and execute bits, with nothing for group
    // or others.
    for (const QString& f : {CameraCopiesRoot(state.path()), folder})
        EXPECT_EQ(QFileInfo(f).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
            ownerFolder)
            << f.toStdString();
#endif
    // Each page is read back as raw bytes under its camera file name and must equal exactly what
    // the camera held.
    for (size_t p = 0; p < kOddFiles.size(); ++p) {
        QFile file(folder + u'/' + QString::fromStdString(DeviceListFiles[p]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << p;
        EXPECT_EQ(file.readAll().toStdString(), kOddFiles[p]) << p;
#ifndef _WIN32
        // The kept files are readable and writable by the owner only.
        EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << p;
#endif
    }
    DeviceFiles read;
    // ReadCameraCopy hands the bytes back unchanged, including the lone CR and the Latin-1 byte in
    // white.txt.
    ASSERT_TRUE(ReadCameraCopy(state.path(), device().hostname, copies.front(), read));
    EXPECT_EQ(read[1].toStdString(), kOddFiles[1]);
}

TEST_F(CameraBackupTest, TheEleventhCopyDropsTheOldest)
{
    const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0, 0));
    DeviceFiles files;
    // Copies are made one second apart from 10:00:00, one more than kKeptCameraCopies.
    for (int i = 0; i < kKeptCameraCopies + 1; ++i) {
        files[0] = QByteArray::number(i);
        QString error;
        ASSERT_FALSE(KeepCameraCopy(state.path(), QStringLiteral("cam"), files, t0.addSecs(i), &error).isEmpty())
            << error.toStdString();
    }
    // Asked as "CAM" but kept as "cam": both spellings find the same copies, since folder names
    // are lower-cased (see the folder name test).
    QStringList copies = CameraCopies(state.path(), QStringLiteral("CAM"));
    ASSERT_EQ(copies.size(), kKeptCameraCopies);
    // Names are yyyyMMdd-HHmmss of the given time. The copy of 10:00:00 was dropped, so the oldest
    // left is the one of 10:00:01.
    EXPECT_EQ(copies.front(), "20260301-100001");
    EXPECT_EQ(copies.back(), "20260301-100010");
    DeviceFiles read;
    ASSERT_TRUE(ReadCameraCopy(state.path(), QStringLiteral("cam"), copies.back(), read));
    // The newest copy holds the last loop value, the byte string "10".
    EXPECT_EQ(read[0], "10");

    // Two copies in one second: the second is numbered, both stay, and the oldest goes.
    ASSERT_EQ(KeepCameraCopy(state.path(), QStringLiteral("cam"), files, t0.addSecs(10)), "20260301-100010-2");
    copies = CameraCopies(state.path(), QStringLiteral("cam"));
    ASSERT_EQ(copies.size(), kKeptCameraCopies);
    // Keeping that copy pushed the count over the cap, so the oldest moved from 10:00:01 to
    // 10:00:02.
    EXPECT_EQ(copies.front(), "20260301-100002");
    EXPECT_EQ(copies.back(), "20260301-100010-2");
    // Nothing half-written is left beside them.
    EXPECT_EQ(QDir(CameraCopiesFolder(state.path(), QStringLiteral("cam")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
        kKeptCameraCopies);
}

TEST_F(CameraBackupTest, TenAndMoreCopiesInOneSecondKeepTheirOrder)
{
    // Numbered -2 to -11 within one second: -10 and -11 are newer than -9, not older than -2.
    const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0, 0));
    const QString cam = QStringLiteral("cam");
    DeviceFiles files;
    QStringList names;
    // Every copy gets the same time t0, so only the numeric suffix tells them apart.
    for (int i = 0; i < kKeptCameraCopies + 1; ++i) {
        files[0] = QByteArray::number(i);
        QString error;
        names.append(KeepCameraCopy(state.path(), cam, files, t0, &error));
        ASSERT_FALSE(names.last().isEmpty()) << error.toStdString();
    }
    EXPECT_EQ(names[1], "20260301-100000-2");
    EXPECT_EQ(names[9], "20260301-100000-10");
    const QStringList copies = CameraCopies(state.path(), cam);
    // The first, unnumbered copy was the oldest and went; the others stay in the order made.
    EXPECT_EQ(copies, names.mid(1));
    // What a restore without a name takes: the newest.
    DeviceFiles read;
    ASSERT_TRUE(ReadCameraCopy(state.path(), cam, copies.last(), read));
    // The last copy holds the last loop value, which is kKeptCameraCopies.
    EXPECT_EQ(read[0], QByteArray::number(kKeptCameraCopies));
}

TEST_F(CameraBackupTest, AFailedBackupDownloadStopsThatCamerasSend)
{
    holdOnCamera(kOddFiles);
    EmulatorConfig c = emu.config();
    // The emulator fails the download of black.txt, so the copy before the send cannot be
    // completed.
    c.failDownload = "black.txt";
    emu.setConfig(c);
    DeviceTransfer t(http, events());
    t.setSendOptions(keeping());
    EXPECT_FALSE(t.SendToDevice(device(), pcLists()));
    // The failure is reported as a backup failure, with the step naming the file and the reason
    // text carrying the camera's HTTP status.
    EXPECT_EQ(t.lastFailure().reason, FailureReason::BackupFailed);
    EXPECT_EQ(t.lastFailure().code(), "backup-failed");
    EXPECT_EQ(t.lastFailure().step, "failed to keep black.txt before sending");
    EXPECT_TRUE(t.lastFailure().reasonText.contains("HTTP 500"));
    ASSERT_EQ(messages.size(), 1u);  // one message, not one for the download and one for the send
    // No list was uploaded, the camera keeps its old white.txt, and no partial copy is listed.
    for (const ReceivedRequest& r : emu.requests())
        EXPECT_NE(r.method, "PUT") << r.path;
    EXPECT_EQ(emu.list("white.txt"), kOddFiles[1]);
    EXPECT_TRUE(CameraCopies(state.path(), device().hostname).isEmpty());
}

TEST_F(CameraBackupTest, AFailedWriteStopsTheSendToo)
{
    holdOnCamera(kOddFiles);
    DeviceTransfer t(http, events());
    SendOptions o;
    // This keep hook fails on its own, without touching any file, to show that a write failure on
    // the PC also stops the send.
    o.keep = [](const THostInfo&, const DeviceFiles&, QString* error) {
        *error = QStringLiteral("cannot write here");
        return false;
    };
    t.setSendOptions(o);
    EXPECT_FALSE(t.SendToDevice(device(), pcLists()));
    EXPECT_EQ(t.lastFailure().reason, FailureReason::BackupFailed);
    // The hook's own error text becomes the failure's reason text unchanged.
    EXPECT_EQ(t.lastFailure().reasonText, "cannot write here");
    EXPECT_EQ(emu.list("white.txt"), kOddFiles[1]);
}

TEST_F(CameraBackupTest, RestoreBringsTheCameraBackToAKeptCopy)
{
    // Includes a UTF-8 "Ä" in black.txt and an empty ignore page, to show both come back exactly.
    const std::array<std::string, 4> held{
        "AB1$12\r\n", "W1\r\nW2;01.01.2024-31.12.2024;00:00-23:59\r\n", "B\xC3\x84\r\n", ""};
    holdOnCamera(held);
    {
        DeviceTransfer t(http, events());
        t.setSendOptions(keeping());
        ASSERT_TRUE(t.SendToDevice(device(), pcLists()));
    }
    ASSERT_EQ(emu.list("white.txt"), "PC1\r\n");
    const QStringList copies = CameraCopies(state.path(), device().hostname);
    ASSERT_EQ(copies.size(), 1);
    DeviceFiles files;
    ASSERT_TRUE(ReadCameraCopy(state.path(), device().hostname, copies.front(), files));
    DeviceTransfer t(http, events());
    SendOptions check;
    check.checkAfterSend = true;
    t.setSendOptions(check);
    // CameraCopyLines turns the kept bytes into lines for SendLinesToDevice, and the check after
    // the send must pass for this to return true.
    ASSERT_TRUE(t.SendLinesToDevice(device(), CameraCopyLines(files)));
    // Every page is back to its exact original bytes, not only white.txt.
    for (size_t p = 0; p < held.size(); ++p)
        EXPECT_EQ(emu.list(DeviceEmulator::listFiles()[p]), held[p]) << p;
    EXPECT_TRUE(messages.empty());
}

TEST_F(CameraBackupTest, RestoringALatin1CopySendsTheSameCharactersBack)
{
    // Cameras of older software wrote ISO-8859-1: "é" is the one byte E9, which is no UTF-8.
    const std::array<std::string, 4> held{"\xC9V1$12\r\n", "W\xE9\r\nW2;a;b\r\n", "", "IG\xD6\r\n"};
    holdOnCamera(held);
    {
        DeviceTransfer t(http, events());
        t.setSendOptions(keeping());
        ASSERT_TRUE(t.SendToDevice(device(), pcLists()));
    }
    const QStringList copies = CameraCopies(state.path(), device().hostname);
    ASSERT_EQ(copies.size(), 1);
    DeviceFiles files;
    ASSERT_TRUE(ReadCameraCopy(state.path(), device().hostname, copies.front(), files));
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.SendLinesToDevice(device(), CameraCopyLines(files)));
    // Read as the camera reads what it is sent: UTF-8 where it is valid, else ISO-8859-1.
    auto text = [](const std::string& bytes) {
        const QByteArray b = QByteArray::fromStdString(bytes);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = utf8.decode(b);
        // A stateless decoder reports invalid UTF-8 through hasError, and then the bytes are taken
        // as Latin-1.
        return utf8.hasError() ? QString::fromLatin1(b) : s;
    };
    for (size_t p = 0; p < held.size(); ++p)
        EXPECT_EQ(text(emu.list(DeviceEmulator::listFiles()[p])), QString::fromLatin1(held[p])) << p;
    // The white page must read as "Wé" and its second entry, whatever encoding was sent.
    EXPECT_EQ(text(emu.list("white.txt")), QString::fromUtf8("W\u00e9\r\nW2;a;b\r\n"));
    EXPECT_TRUE(messages.empty());
}

// Each pair is a host and the folder name it must map to. Names are lower-cased; ':', '/', '\',
// '[', ']' and '%' are percent-encoded; a leading '.' becomes %2E; an empty host becomes "%"; and
// UTF-8 bytes are encoded one by one.
TEST(CameraFolderName, NoHostNameLeavesItsFolder)
{
    const std::pair<const char*, const char*> cases[]
        = {{"127.0.0.1:8080", "127.0.0.1%3A8080"}, {"Cam-1.Site_A", "cam-1.site_a"}, {"[::1]:80", "%5B%3A%3A1%5D%3A80"},
            {"..", "%2E."}, {".", "%2E"}, {"../etc", "%2E.%2Fetc"}, {"a/../../b", "a%2F..%2F..%2Fb"}, {"a\\b", "a%5Cb"},
            {"", "%"}, {"100%", "100%25"}, {"k\xC3\xA4", "k%C3%A4"}};
    // "/state" on Linux, "C:/state" on Windows: absolute on both.
    const QString state = QDir::rootPath() + QStringLiteral("state");
    // Every camera folder must sit directly in this root.
    const QString root = CameraCopiesRoot(state);
    for (const auto& [host, name] : cases) {
        EXPECT_EQ(CameraFolderName(QString::fromUtf8(host)), QLatin1String(name)) << host;
        // After cleaning the path, the parent must still be the root, so no host name like ".." or
        // "a/../../b" can reach elsewhere.
        const QString folder = QDir::cleanPath(CameraCopiesFolder(state, QString::fromUtf8(host)));
        EXPECT_EQ(QFileInfo(folder).absolutePath(), root) << host;
    }
    // Two spellings of one host share their copies; different hosts never do.
    EXPECT_NE(CameraFolderName(QStringLiteral("a:1")), CameraFolderName(QStringLiteral("a%3A1")));
}

}  // namespace
