/*
 * Tests of the main window's start and exit, each driven through the fixture's open(), its state
 * folder and the prompts it records. A test lays down list and settings files or edits through the
 * window, opens TFormMain, and checks list counts, chosen pages, recorded prompts and the bytes
 * written back at close. Resetting form between opens makes the next open() build a new window
 * that reads what the previous close wrote. Two tests keep a second TFormMain alongside the first
 * to check that only one window owns the state and that the second can take it over once the first
 * is gone.
 */
#include "MainWindowFixture.h"
#include "common/SealedFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>

#include "storage/StateLock.h"

TEST_F(MainWindowTest, FirstStartMakesTheFolderAndShowsTheWiegandPage)
{
    // The folder must not exist yet, so the next check proves that open() itself created it.
    ASSERT_FALSE(QFileInfo::exists(stateFolder()));
    TFormMain& w = open();
    EXPECT_TRUE(QFileInfo(stateFolder()).isDir());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KOVA List v1.4"));
    EXPECT_EQ(w.PlateLists->PageControlPlateList->currentWidget(), w.PlateLists->tsWiegandList);
    // Pages 0 to 3 are the Wiegand, white, black and ignore lists, in the order the page-choice
    // cases below write them.
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(list(page).count(), 0);
    EXPECT_EQ(hosts().count(), 0);
    EXPECT_TRUE(prompts.shown.empty());
    // Host names and user names are visible in the device list, passwords never.
    EXPECT_GT(w.PanelRight->HostList1->header()->sectionSize(1), 0);
    // A section size of zero is how this checks that the password column is hidden.
    EXPECT_EQ(w.PanelRight->HostList1->header()->sectionSize(2), 0);
}

// Row counts to write for the four lists before start, and the index of the list page the window
// should open on.
struct PageChoiceCase {
    int wiegand, white, black, ignore;
    int expectedPage;
};

TEST_F(MainWindowTest, FirstPageFollowsNeighbourComparisons)
{
    // Each row reads wiegand, white, black, ignore, expected page; the second case expects page 2
    // although white (3) is not the shortest, because black (4) beats it.
    const PageChoiceCase cases[] = {
        {0, 5, 2, 3, 3},  // ignore beats black, although white is the longest
        {5, 3, 4, 0, 2},  // black beats white
        {2, 2, 2, 2, 0},  // ties keep the earlier page
        {1, 2, 0, 0, 1},
    };
    for (const PageChoiceCase& c : cases) {
        // Labels any failure with the four counts, so the failing case can be told apart.
        SCOPED_TRACE(testing::Message() << c.wiegand << "," << c.white << "," << c.black << "," << c.ignore);
        // All four files are written every round, zero counts included, so each case sets every
        // list itself instead of inheriting the previous case's files.
        writeList(QStringLiteral(".lst"), AccessListModel::Kind::Wiegand, c.wiegand);
        writeList(QStringLiteral(".lst_white"), AccessListModel::Kind::Plate, c.white);
        writeList(QStringLiteral(".lst_black"), AccessListModel::Kind::Plate, c.black);
        writeList(QStringLiteral(".lst_ignore"), AccessListModel::Kind::Plate, c.ignore);
        TFormMain& w = open();
        // Only the Wiegand and ignore counts are checked, which covers the lists at both ends of
        // the page order.
        EXPECT_EQ(list(0).count(), c.wiegand);
        EXPECT_EQ(list(3).count(), c.ignore);
        EXPECT_EQ(w.PlateLists->PageControlPlateList->currentIndex(), c.expectedPage);
        // The editor page follows the list page chosen.
        EXPECT_EQ(w.PageControlEditPlate->currentWidget(),
            c.expectedPage == 0 ? w.PageControlEditPlate->tsEditPlateWieg : w.PageControlEditPlate->tsEditPlateList);
        // Dropping the window here lets the next round's open() build a new one that reads the
        // newly written files.
        form.reset();
    }
}

TEST_F(MainWindowTest, ResizeLeavesNarrowWindowsAloneAndSharesFrom150Pixels)
{
    TFormMain& w = open();
    w.show();
    QApplication::processEvents();
    const int left = w.PanelLeft->width();
    const int right = w.PanelRight->width();
    // On first show the left panel gets half of what is left after 50 pixels; a 650-pixel central
    // widget would give (650 - 50) / 2 = 300.
    EXPECT_EQ(left, (w.centralWidget()->width() - 50) / 2);

    // 149 pixels is below the 150 threshold, so both panel widths must stay exactly as they were.
    w.resize(149, w.height());
    QApplication::processEvents();
    ASSERT_EQ(w.centralWidget()->width(), 149);
    EXPECT_EQ(w.PanelLeft->width(), left);
    EXPECT_EQ(w.PanelRight->width(), right);

    // At 151 pixels the three panels are 50 wide each, laid out left, centre, right; the right one
    // ends at 150, one pixel short of the width.
    w.resize(151, w.height());
    QApplication::processEvents();
    ASSERT_EQ(w.centralWidget()->width(), 151);
    EXPECT_EQ(w.PanelLeft->width(), 50);
    EXPECT_EQ(w.PanelCenter->x(), 50);
    EXPECT_EQ(w.PanelRight->x(), 100);
    EXPECT_EQ(w.PanelRight->width(), 50);
}

TEST_F(MainWindowTest, ClosingSavesListsAndSettings)
{
    open();
    form->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    addHost(QStringLiteral("cam1"));
    // close() returns true only when the close event was accepted, and no prompt may appear on the
    // way.
    ASSERT_TRUE(form->close());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.ini")));
    // The ignore list is empty, yet its file is written too.
    EXPECT_TRUE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.lst_ignore")));
    form.reset();

    // The next start finds both again.
    open();
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).cell(0, 1), QStringLiteral("AB12"));
    ASSERT_EQ(hosts().count(), 1);
    EXPECT_EQ(hosts().cell(0, 0), QStringLiteral("cam1"));
    // The reloaded host row comes back selected, as addHost left it.
    EXPECT_TRUE(hosts().isSelected(0));
}

TEST_F(MainWindowTest, AListThatCannotBeReadIsReportedAndTheOthersStillLoad)
{
    writeList(QStringLiteral(".lst_black"), AccessListModel::Kind::Plate, 3);
    // A folder where the white list file should be cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(stateFolder() + QStringLiteral("KOVA_List.lst_white")));
    TFormMain& w = open();
    // Exactly one error, so the failing file does not stop the black list from loading or set off
    // more prompts.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(list(2).count(), 3);
    // Steps after the failing one ran: page choice and refresh.
    EXPECT_EQ(w.PlateLists->PageControlPlateList->currentWidget(), w.PlateLists->tsBlackList);
}

TEST_F(MainWindowTest, ASecondCopySaysSoAndNeverWritesTheState)
{
    open();
    RecordingPrompts secondPrompts;
    auto second = std::make_unique<TFormMain>(&secondPrompts);
    // The second window reports at construction that it cannot own the state.
    ASSERT_EQ(secondPrompts.shown.size(), 1u);
    EXPECT_EQ(secondPrompts.shown[0].kind, QStringLiteral("error"));
    EXPECT_FALSE(second->Saving->ownsState());
    EXPECT_TRUE(form->Saving->ownsState());
    second->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    second->close();
    second.reset();
    // The second window's edit and close wrote nothing, so no Wiegand file exists yet.
    EXPECT_FALSE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.lst")));

    // The owning window writes the Wiegand file at close even though its own Wiegand list is
    // empty, and it saw no prompt caused by the second window.
    form->close();
    EXPECT_TRUE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.lst")));
    EXPECT_TRUE(prompts.shown.empty());
}

namespace {

// Runs the event loop until the condition holds or the deadline passes.
template <typename F> bool eventually(F&& condition, int deadlineMs = 60000)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

}  // namespace

TEST_F(MainWindowTest, ASecondCopyOffersToTakeOverOnceTheFirstHasEnded)
{
    open();
    RecordingPrompts secondPrompts;
    auto second = std::make_unique<TFormMain>(&secondPrompts);
    ASSERT_FALSE(second->Saving->ownsState());
    // Guards the dereferences of the action below, so a missing menu entry fails the test instead
    // of crashing it.
    ASSERT_NE(second->Actions->mnuFileTakeOver, nullptr);
    // The entry stays disabled while the first window still holds the state.
    EXPECT_FALSE(second->Actions->mnuFileTakeOver->isEnabled());
    second->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);

    form->close();
    // Closing and destroying the first window releases its hold, which the second window then
    // notices.
    form.reset();
    // The window looks every few seconds and says so once the holder has gone.
    ASSERT_TRUE(eventually([&] { return second->Actions->mnuFileTakeOver->isEnabled(); }));
    EXPECT_TRUE(second->StatusBar1->lblSaveState->text().contains(QStringLiteral("Take over")))
        << second->StatusBar1->lblSaveState->text().toStdString();

    secondPrompts.shown.clear();
    second->Actions->mnuFileTakeOver->trigger();
    ASSERT_EQ(secondPrompts.shown.size(), 1u);
    EXPECT_EQ(secondPrompts.shown[0].kind, QStringLiteral("confirm"));
    EXPECT_TRUE(second->Saving->ownsState());
    // Its edits are saved now, and at exit.
    const QString wiegandFile = stateFolder() + QStringLiteral("KOVA_List.lst");
    // Gives false both when the file cannot be opened and when it lacks the plate, so polling it
    // waits out a save that has not happened yet.
    auto saved = [&wiegandFile] {
        QFile f(wiegandFile);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("AB12");
    };
    EXPECT_TRUE(eventually(saved));
    second->close();
    second.reset();
    // After the new owner exits, the lock file is gone from the folder.
    EXPECT_FALSE(QFileInfo::exists(stateFolder() + StateLock::LockFileName()));
}

namespace {

// An ASSERT in this void helper returns from the helper only, not from the calling test; the QFile
// destructor closes the file.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readRaw(const QString& path)
{
    QFile f(path);
    // The "<missing>" marker keeps an absent file from ever matching an expected empty file, as in
    // the ignore list check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST_F(MainWindowTest, AWholeStartAndExitWritesBackWhatItRead)
{
    // A plain settings file with tab as separator, and list files in other encodings and line ends.
    QDir().mkpath(stateFolder());
    const QString base = stateFolder() + QStringLiteral("KOVA_List");
    writeRaw(base + ".ini",
        "; written by hand\r\n[Options]\r\ndelimiter=$9\r\nQUOTECHAR=34\r\nalways=0\r\nnrof_hosts=2\r\n"
        "[device_1]\r\nhostname=192.168.0.10:8080\r\nusername=admin\r\npassword= p=w \r\n"
        "[device_2]\r\nhostname=cam2\r\nusername=op\r\npassword=\r\n");
    // LF line ends and a line without a code; the write-back below has CRLF ends and drops that
    // line.
    writeRaw(base + ".lst", "AB12\t123\n\"CD 34\"\t$1F\nBAD\n");
    // A little-endian UTF-16 file with its byte order mark comes back as plain 8-bit text, with
    // the separator added for the empty period.
    writeRaw(base + ".lst_white",
        QByteArrayLiteral("\xFF\xFE"
                          "W\0"
                          "1\0"
                          "\r\0"
                          "\n\0"));  // UTF-16 LE: "W1\r\n"
    // The lone CR line end and the 0xC4 byte go back as CRLF and the same single byte.
    writeRaw(base + ".lst_black",
        "B\xC4"
        "1\t20240101-20241231;00:00-23:59(1111111)\r");
    open();
    EXPECT_TRUE(prompts.shown.empty());
    // always=0 in the hand-written settings leaves the checkbox unchecked.
    EXPECT_FALSE(form->PageControlEditPlate->chkAlways->isChecked());
    ASSERT_TRUE(form->close());
    form.reset();

    EXPECT_EQ(readRaw(base + ".lst"), QByteArray("AB12\t123\r\n\"CD 34\"\t$1F\r\n"));
    EXPECT_EQ(readRaw(base + ".lst_white"), QByteArray("W1\t\r\n"));
    EXPECT_EQ(readRaw(base + ".lst_black"),
        QByteArray("B\xC4"
                   "1\t20240101-20241231;00:00-23:59(1111111)\r\n"));
    // The ignore file, absent before the start, is written back empty.
    EXPECT_EQ(readRaw(base + ".lst_ignore"), QByteArray());
    // The settings come back sealed; the device without a password is gone.
    EXPECT_EQ(openSealed(base + ".ini"),
        (QStringList{"[Options]", "delimiter=9", "QUOTECHAR=34", "always=0", "nrof_hosts=1", "uppercase=1",
            "uppercase2=1", "", "[device_1]", "hostname=192.168.0.10:8080", "username=admin", "password=p=w", "",
            "[device_2]", "hostname=cam2", "username=op", "password=", ""}));
}

TEST_F(MainWindowTest, AStartAndExitOverSavedFilesLeavesThemByteForByte)
{
    // Files as a save writes them, large enough to be read in parts, with texts of every form a
    // list keeps: short and long plates, quoted ones, Latin-1 letters, shared and single periods.
    QDir().mkpath(stateFolder());
    const QString base = stateFolder() + QStringLiteral("KOVA_List");
    QByteArray wiegand;
    QByteArray white;
    // Stops once the Wiegand text reaches 3 MiB. Every fifth index adds a quoted plate whose hex
    // code runs from 1 to 4096: i = 4095 gives $1000. The white branches are tried in order, so an
    // index divisible by 3 never reaches the 7 or 50 branches; i = 21, for example, gives a 0xC4
    // plate.
    for (int i = 0; wiegand.size() < 3 * 1024 * 1024; ++i) {
        const QByteArray n = QByteArray::number(i);
        wiegand += "W" + n + ";" + QByteArray::number(100000 + i) + "\r\n";
        if (i % 5 == 0)
            wiegand += "\"AB " + n + "\";$" + QByteArray::number(i % 4096 + 1, 16).toUpper() + "\r\n";
        if (i % 3 == 0)
            white += "P\xC4" + n + ";\"20240101-20241231;00:00-23:59(1111111)\"\r\n";
        else if (i % 7 == 0)
            white += "LONGPLATENUMBER" + n + ";\"2024" + QByteArray::number(i % 9 + 10)
                + "01-20251231;08:00-17:00(1111100)\"\r\n";
        else if (i % 50 == 0)
            white += "WH" + n + ";\r\n";
    }
    writeRaw(base + ".lst", wiegand);
    writeRaw(base + ".lst_white", white);
    writeRaw(base + ".lst_black", "BL1;\r\n");
    open();
    // Each loop pass adds at least one Wiegand line, so a count above 200,000 shows that the whole
    // multi-part file was loaded.
    EXPECT_GT(form->GetListByPage(0)->count(), 200000);
    ASSERT_TRUE(form->close());
    form.reset();

    // Compared whole, without printing megabytes when they differ.
    const QByteArray wiegandBack = readRaw(base + ".lst");
    const QByteArray whiteBack = readRaw(base + ".lst_white");
    // Comparing with EXPECT_TRUE over == keeps gtest from printing both megabyte arrays when they
    // differ.
    EXPECT_TRUE(wiegandBack == wiegand) << wiegandBack.size() << " bytes written back of " << wiegand.size();
    EXPECT_TRUE(whiteBack == white) << whiteBack.size() << " bytes written back of " << white.size();
    EXPECT_EQ(readRaw(base + ".lst_black"), QByteArray("BL1;\r\n"));
}
