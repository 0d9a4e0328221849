// Camera groups in the state folder: their folders, their lists, the devices' new keys, and a
// state folder without groups left exactly as it was.
#include "storage/AutoSaver.h"
#include "storage/GroupFolders.h"
#include "storage/Workspace.h"

#include "TestFiles.h"
#include "common/SealedFile.h"
#include "storage/TextFile.h"
#include "storage/UCryptFile.h"
#include "storage/UTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filestest;

namespace {

// Builds the bytes of a sealed settings file. Each line is encrypted in place with the key derived
// from the settings passphrase, then written as Latin-1 with CR LF after every line, the last one
// included. The tests compare the file that save writes against these bytes.
QByteArray sealedBytes(QStringList lines)
{
    TAESKey key{};
    DeriveFileKey(SettingsPassphrase(), key);
    EncryptStrings(lines, key);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

// Every file and folder below root, relative to it.
QStringList everythingBelow(const QString& root)
{
    QStringList found;
    // Hidden and System are included so that dot-files and special entries count too. Any stray
    // file that save leaves behind then changes the list.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    // Sorted, so two listings compare equal whatever order the iterator walks the folders in.
    found.sort();
    return found;
}

// An options section and two device sections, each ended by an empty line. Index 12 is the empty
// line that closes device_1, which is where the group test expects the new keys.
const QStringList kOldSettings{"[options]", "delimiter=59", "quotechar=34", "uppercase=1", "uppercase2=0", "always=1",
    "nrof_hosts=2", "", "[device_1]", "hostname=cam1", "username=admin", "password=pw1", "", "[device_2]",
    "hostname=https://cam2:8443", "username=root", "password=pw2", "certificate_sha256=AB:CD", ""};

TEST(GroupsStorageTest, AStateFolderWithoutGroupsIsWrittenBackByteForByte)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    const QByteArray ini = sealedBytes(kOldSettings);
    // The quoted plate with a blank, the quoted period holding the separator and the empty fourth
    // page are each written back exactly as read.
    const std::array<QByteArray, 4> lists{QByteArray("AB12;123\r\n\"CD 34\";7\r\n"), QByteArray("WH1;\r\n"),
        QByteArray("BL1;\"20260101-20261231;08:00-17:00(1111100)\"\r\n"), QByteArray()};
    ASSERT_TRUE(writeBytes(ws.iniFileName(), ini));
    for (int page = 0; page < 4; ++page)
        ASSERT_TRUE(writeBytes(ws.lstFileNameByPage(page), lists[size_t(page)]));
    const QStringList before = everythingBelow(dir.path());

    EXPECT_EQ(ws.load(), QStringList());
    EXPECT_TRUE(ws.groupNames().isEmpty());
    EXPECT_TRUE(ws.device(0).group.isEmpty());
    // A device without the key reads as 0.
    EXPECT_EQ(ws.device(1).largestList, 0);
    // Something changes and is changed back, so every file is written again.
    ws.whiteList().append("X1", "");
    // Row 0 is WH1 from the file and row 1 is the X1 just appended. Deleting row 1 leaves the list
    // as it was, yet it has been touched, so save writes it.
    ws.whiteList().deleteRows({1});
    EXPECT_EQ(ws.save(), QStringList());

    EXPECT_EQ(show(readBytes(ws.iniFileName())), show(ini));
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(show(readBytes(ws.lstFileNameByPage(page))), show(lists[size_t(page)])) << page;
    // No "groups" folder appears (the kept copies of replaced files may).
    QStringList after = everythingBelow(dir.path());
    after.removeIf([](const QString& p) { return p.startsWith("backup"); });
    EXPECT_EQ(after, before);
}

TEST(GroupsStorageTest, TheDevicesGroupAndLargestListAreKeysOnlyWhereSet)
{
    QTemporaryDir dir;
    {
        Workspace ws(dir.path());
        ASSERT_TRUE(writeBytes(ws.iniFileName(), sealedBytes(kOldSettings)));
        ASSERT_EQ(ws.load(), QStringList());
        // The host is looked up without regard to letter case: "CAM1" finds the device stored as
        // "cam1".
        EXPECT_EQ(ws.setDeviceGroup("CAM1", "Staff car park"), QString());
        SetLargestList(ws.options(), "cam1", 5000);
        EXPECT_EQ(ws.save(), QStringList());
        // The old keys as they were; the new ones added in the device's own section, which a
        // reader that does not know them passes over.
        QStringList expected = kOldSettings;
        // Both inserts go at index 12, so the second pushes the first down. The section then reads
        // password=pw1, group=Staff car park, largest_list=5000 and the empty line.
        expected.insert(12, "largest_list=5000");
        expected.insert(12, "group=Staff car park");
        EXPECT_EQ(openSealed(ws.iniFileName()), expected);
    }
    Workspace next(dir.path());
    ASSERT_EQ(next.load(), QStringList());
    EXPECT_EQ(next.device(0).group, "Staff car park");
    EXPECT_EQ(next.device(0).largestList, 5000);
    EXPECT_TRUE(next.device(1).group.isEmpty());
    EXPECT_EQ(next.groupNames(), QStringList{"Staff car park"});
    // The group name matches without regard to letter case. The device comes back as its stored
    // hostname.
    EXPECT_EQ(next.devicesInGroup("staff CAR park"), QStringList{"cam1"});
}

// Names that try to leave their folder, or that only a case-blind file system would merge.
TEST(GroupsStorageTest, NoGroupNameReachesOutsideItsFolder)
{
    // An embedded NUL character, which QString keeps, unlike a C string.
    const QString nul = QString("a") + QChar(0) + "b";
    struct Case {
        QString name;
        QString folder;
    };
    // Each escaped character becomes '_' and two hex digits per UTF-8 byte, as 'ä' becomes _C3_A4.
    // The '_' itself is escaped to _5F, so "g-_41" cannot pass for an escape. A trailing '.' is
    // escaped, while "con" passes unchanged behind the "g-" prefix.
    const Case cases[] = {
        {"a/b", "g-a_2Fb"},
        {"..", "g-_2E_2E"},
        {".", "g-_2E"},
        {"../../etc", "g-_2E_2E_2F_2E_2E_2Fetc"},
        {"a\\b", "g-a_5Cb"},
        {nul, "g-a_00b"},
        {"con", "g-con"},
        {"Staff", "g-Staff"},
        {"g-_41", "g-g-_5F41"},
        {QString::fromUtf8("Gäste"), "g-G_C3_A4ste"},
        {QString::fromUtf8("GÄSTE"), "g-G_C3_84STE"},
        {"trailing.", "g-trailing_2E"},
    };
    for (const Case& c : cases) {
        const QString folder = GroupFolderName(c.name);
        EXPECT_EQ(folder, c.folder) << c.name.toStdString();
        // Every folder name maps back to exactly the name it came from.
        EXPECT_EQ(GroupNameFromFolder(folder), c.name) << c.name.toStdString();
        for (const QChar bad : {QChar(u'/'), QChar(u'\\'), QChar(u'.'), QChar(u' '), QChar(0), QChar(u':')})
            EXPECT_FALSE(folder.contains(bad)) << c.name.toStdString();
    }
    // Only the one spelling the escape writes is a group's folder.
    for (const QString& other : {"g-", "g-_2e", "g-_4", "g-a.b", "x-abc", "g-_G0", "g-_41"})
        EXPECT_EQ(GroupNameFromFolder(other), QString()) << other.toStdString();
    // NUL, a line break, a leading blank, the empty name and a name of 80 euro signs are refused.
    // "../.." is allowed, since its folder is escaped like any other name.
    EXPECT_NE(GroupNameProblem(nul), QString());
    EXPECT_NE(GroupNameProblem("a\nb"), QString());
    EXPECT_NE(GroupNameProblem(" lead"), QString());
    EXPECT_NE(GroupNameProblem(""), QString());
    EXPECT_NE(GroupNameProblem(QString(80, QChar(0x20AC))), QString());
    EXPECT_EQ(GroupNameProblem("../.."), QString());

    // Through the workspace: every file stays inside the state folder, in its group's folder.
    QTemporaryDir outer;
    // The state folder sits inside another one, so any file written outside it shows up in the
    // outer listing.
    const QString state = outer.filePath("state");
    ASSERT_TRUE(QDir().mkpath(state));
    {
        Workspace ws(state);
        ASSERT_EQ(ws.load(), QStringList());
        EXPECT_NE(ws.addGroup(nul), QString());
        for (const QString& name : {"..", "../..", "a/b", "a\\b", ".", "/"}) {
            ASSERT_EQ(ws.addGroup(name), QString()) << name.toStdString();
            // The plate carries the name's length: ".." gets P2 and "../.." gets P5, which are
            // checked after the reload.
            ws.list(name, 1)->append("P" + QString::number(name.size()), "");
        }
        // The name differs from "a/b" only in letter case, so it is refused as a duplicate.
        EXPECT_NE(ws.addGroup("A/B"), QString()) << "the same name in other letter case";
        EXPECT_EQ(ws.save(), QStringList());
    }
    QStringList outside = everythingBelow(outer.path());
    outside.removeIf([](const QString& p) { return p.startsWith("state/"); });
    // Below the outer folder there is only the state folder itself.
    EXPECT_EQ(outside, QStringList{"state"});
    for (const QString& p : everythingBelow(state + "/groups"))
        EXPECT_TRUE(p.startsWith("g-")) << p.toStdString();
    Workspace next(state);
    ASSERT_EQ(next.load(), QStringList());
    // Group names come back sorted by character code.
    EXPECT_EQ(next.groupNames(), (QStringList{".", "..", "../..", "/", "a/b", "a\\b"}));
    EXPECT_EQ(next.list("../..", 1)->cell(0, 1), "P5");
    EXPECT_EQ(readBytes(next.groupListFileName("..", 1)), "P2;\r\n");
    // Page 1 is the white list's file, inside the group's escaped folder under "groups".
    EXPECT_EQ(next.groupListFileName("..", 1), state + "/groups/g-_2E_2E/KOVA_List.lst_white");
}

TEST(GroupsStorageTest, GroupsSurviveARestartAndTheirRenameAndRemoveReachTheDisk)
{
    QTemporaryDir dir;
    {
        Workspace ws(dir.path());
        ASSERT_EQ(ws.load(), QStringList());
        ASSERT_EQ(ws.addGroup("Staff"), QString());
        ASSERT_EQ(ws.addGroup("Empty"), QString());
        ASSERT_EQ(ws.addGroup("Gone"), QString());
        ws.list("Staff", 0)->append("W1", "42");
        ws.list("Gone", 2)->append("B1", "");
        ASSERT_GE(AddOrUpdateHost(ws.hosts(), THostInfo{"cam1", "admin", "pw"}), 0);
        ASSERT_GE(AddOrUpdateHost(ws.hosts(), THostInfo{"cam2", "admin", "pw"}), 0);
        ASSERT_EQ(ws.setDeviceGroup("cam1", "Staff"), QString());
        ASSERT_EQ(ws.setDeviceGroup("cam2", "Gone"), QString());
        EXPECT_EQ(ws.save(), QStringList());
        // Each entry is written as plate;second with CR LF.
        EXPECT_EQ(readBytes(ws.groupListFileName("Staff", 0)), "W1;42\r\n");
        // A group with no rows still gets a file for page 3 after save.
        EXPECT_TRUE(QFileInfo::exists(ws.groupListFileName("Empty", 3)));
    }
    {
        Workspace ws(dir.path());
        ASSERT_EQ(ws.load(), QStringList());
        EXPECT_EQ(ws.groupNames(), (QStringList{"Empty", "Gone", "Staff"}));
        // The lookup is case-blind; column 2 is the second cell.
        EXPECT_EQ(ws.list("staff", 0)->cell(0, 2), "42");
        ListStore* staffWiegand = ws.list("Staff", 0);
        // A rename moves the same store under the new name; the old name then finds nothing.
        ASSERT_EQ(ws.renameGroup("staff", "Staff car park"), QString());
        EXPECT_EQ(ws.list("Staff car park", 0), staffWiegand) << "the same store, so views stay on it";
        EXPECT_EQ(ws.list("Staff", 0), nullptr);
        EXPECT_EQ(ws.device(0).group, "Staff car park");
        // Removing a group clears the group of every device that was in it, here cam2.
        ASSERT_EQ(ws.removeGroup("GONE"), QString());
        EXPECT_TRUE(ws.device(1).group.isEmpty());
        EXPECT_EQ(ws.save(), QStringList());
    }
    Workspace ws(dir.path());
    ASSERT_EQ(ws.load(), QStringList());
    EXPECT_EQ(ws.groupNames(), (QStringList{"Empty", "Staff car park"}));
    // The pattern keeps only entries directly under "groups". Gone's folder has been deleted, and
    // the blanks of the renamed folder are written as _20.
    EXPECT_EQ(everythingBelow(dir.path() + "/groups").filter(QRegularExpression("^g-[^/]*$")),
        (QStringList{"g-Empty", "g-Staff_20car_20park"}));
    EXPECT_EQ(ws.list("Staff car park", 0)->cell(0, 1), "W1");
    EXPECT_EQ(ws.devicesInGroup("Staff car park"), QStringList{"cam1"});
    EXPECT_TRUE(ws.device(1).group.isEmpty());
}

// The window's saver writes a group's changed list as it writes a shared one, and a removed
// group's folder goes with the next save.
TEST(GroupsStorageTest, TheAutoSaverWritesChangedGroupListsAndRemovesGoneGroups)
{
    // QCoreApplication keeps a reference to argc, so argc must outlive app.
    int argc = 1;
    char name[] = "groups";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Workspace ws(dir.path());
    ASSERT_EQ(ws.load(), QStringList());
    ASSERT_EQ(ws.addGroup("Old"), QString());
    // Old is saved before the saver watches, so its later removal has a folder on disk to delete.
    ASSERT_EQ(ws.save(), QStringList());
    AutoSaver saver(ws);
    // Watching starts before the edits so that the saver sees them as pending.
    saver.watchWorkspace();
    ASSERT_EQ(ws.addGroup("Staff"), QString());
    ws.list("Staff", 1)->append("S1", "");
    ASSERT_EQ(ws.removeGroup("Old"), QString());
    EXPECT_TRUE(saver.hasPending());
    EXPECT_EQ(saver.flush(), QStringList());
    EXPECT_EQ(readBytes(ws.groupListFileName("Staff", 1)), "S1;\r\n");
    // The never-edited page 2 of a new group is written as well.
    EXPECT_TRUE(QFileInfo::exists(ws.groupListFileName("Staff", 2)));
    EXPECT_FALSE(QFileInfo::exists(ws.groupFolder("Old")));
    EXPECT_FALSE(saver.hasPending());
    // An edit of a group list alone is pending and written.
    ws.list("Staff", 1)->append("S2", "");
    EXPECT_TRUE(saver.hasPending());
    EXPECT_EQ(saver.flush(), QStringList());
    EXPECT_EQ(readBytes(ws.groupListFileName("Staff", 1)), "S1;\r\nS2;\r\n");
    // A rename writes the new folder and removes the old one.
    ASSERT_EQ(ws.renameGroup("Staff", "Staff 2"), QString());
    EXPECT_EQ(saver.flush(), QStringList());
    EXPECT_EQ(readBytes(ws.groupListFileName("Staff 2", 1)), "S1;\r\nS2;\r\n");
    EXPECT_FALSE(QFileInfo::exists(ws.groupFolder("Staff")));

    // Taken out for an undo and put back: the same stores, the devices in it again, the files back.
    ASSERT_GE(AddOrUpdateHost(ws.hosts(), THostInfo{"cam1", "admin", "pw"}), 0);
    ASSERT_EQ(ws.setDeviceGroup("cam1", "Staff 2"), QString());
    const ListStore* white = ws.list("Staff 2", 1);
    // Taking is case-blind. It hands over the group's stores and its devices and clears the group
    // from those devices; the returned object owns the stores.
    std::unique_ptr<Workspace::RemovedGroup> taken = ws.takeGroup("staff 2");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->lists[1].get(), white);
    EXPECT_EQ(taken->devices, QStringList{"cam1"});
    EXPECT_TRUE(ws.device(0).group.isEmpty());
    // The flush after a take deletes the folder just as a removal does.
    EXPECT_EQ(saver.flush(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(ws.groupFolder("Staff 2")));
    // Restoring moves the same stores back, so the pointer taken earlier is valid again, and the
    // devices rejoin the group.
    ASSERT_EQ(ws.restoreGroup(std::move(taken)), QString());
    EXPECT_EQ(ws.list("Staff 2", 1), white);
    EXPECT_EQ(ws.device(0).group, "Staff 2");
    EXPECT_EQ(saver.flush(), QStringList());
    EXPECT_EQ(readBytes(ws.groupListFileName("Staff 2", 1)), "S1;\r\nS2;\r\n");
}

}  // namespace
