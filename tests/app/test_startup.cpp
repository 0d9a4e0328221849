/*
 * Starts the main window in an empty temporary home and checks what start-up and closing do. It
 * covers the folder made on first start, which list page is shown first, how the panels share the
 * width, saving on close, a list that cannot be read, and a second copy that must not write the
 * state.
 */
#include "MainWindowFixture.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeView>

TEST_F(MainWindowTest, FirstStartMakesTheFolderAndShowsTheWiegandPage)
{
    // The temporary home is empty, so the window itself must create the state folder.
    ASSERT_FALSE(QFileInfo::exists(stateFolder()));
    TFormMain& w = open();
    EXPECT_TRUE(QFileInfo(stateFolder()).isDir());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KOVA List v1.4"));
    EXPECT_EQ(w.PageControlPlateList->currentWidget(), w.tsWiegandList);
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(list(page).count(), 0);
    EXPECT_EQ(hosts().count(), 0);
    EXPECT_TRUE(prompts.shown.empty());
    // Only host names are visible in the device list.
    EXPECT_EQ(w.HostList1->header()->sectionSize(1), 0);
    EXPECT_EQ(w.HostList1->header()->sectionSize(2), 0);
}

// Row counts of the four list files in page order, and the page index expected to be current after
// start.
struct PageChoiceCase {
    int wiegand, white, black, ignore;
    int expectedPage;
};

TEST_F(MainWindowTest, FirstPageFollowsNeighbourComparisons)
{
    const PageChoiceCase cases[] = {
        {0, 5, 2, 3, 3},  // ignore beats black, although white is the longest
        {5, 3, 4, 0, 2},  // black beats white
        {2, 2, 2, 2, 0},  // ties keep the earlier page
        {1, 2, 0, 0, 1},
    };
    for (const PageChoiceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wiegand << "," << c.white << "," << c.black << "," << c.ignore);
        // The files are rewritten before each open, and the window is reset at the end of the
        // loop, so every case reads its own files. A count of 0 writes a file with no rows.
        writeList(QStringLiteral(".lst"), AccessListModel::Kind::Wiegand, c.wiegand);
        writeList(QStringLiteral(".lst_white"), AccessListModel::Kind::Plate, c.white);
        writeList(QStringLiteral(".lst_black"), AccessListModel::Kind::Plate, c.black);
        writeList(QStringLiteral(".lst_ignore"), AccessListModel::Kind::Plate, c.ignore);
        TFormMain& w = open();
        EXPECT_EQ(list(0).count(), c.wiegand);
        EXPECT_EQ(list(3).count(), c.ignore);
        EXPECT_EQ(w.PageControlPlateList->currentIndex(), c.expectedPage);
        // The editor page follows the list page chosen.
        EXPECT_EQ(w.PageControlEditPlate->currentWidget(), c.expectedPage == 0 ? w.tsEditPlateWieg : w.tsEditPlateList);
        form.reset();
    }
}

// The three panels split the width with 50 pixels kept out of the halves; for example, left =
// (width - 50) / 2. Below 150 pixels a resize leaves them as they were, and at 151 each panel gets
// 50 pixels, at x 0, 50 and 100.
TEST_F(MainWindowTest, ResizeLeavesNarrowWindowsAloneAndSharesFrom150Pixels)
{
    TFormMain& w = open();
    w.show();
    QApplication::processEvents();
    const int left = w.PanelLeft->width();
    const int right = w.PanelRight->width();
    EXPECT_EQ(left, (w.centralWidget()->width() - 50) / 2);

    w.resize(149, w.height());
    QApplication::processEvents();
    ASSERT_EQ(w.centralWidget()->width(), 149);
    EXPECT_EQ(w.PanelLeft->width(), left);
    EXPECT_EQ(w.PanelRight->width(), right);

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
    form->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    addHost(QStringLiteral("cam1"));
    // Closing asks nothing and writes the settings and every list, even the ignore list, which is
    // empty here.
    ASSERT_TRUE(form->close());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.ini")));
    EXPECT_TRUE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.lst_ignore")));
    form.reset();

    // The next start finds both again.
    open();
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(list(0).cell(0, 1), QStringLiteral("AB12"));
    ASSERT_EQ(hosts().count(), 1);
    EXPECT_EQ(hosts().cell(0, 0), QStringLiteral("cam1"));
    // The saved host comes back selected after the restart.
    EXPECT_TRUE(hosts().isSelected(0));
}

TEST_F(MainWindowTest, AListThatCannotBeReadIsReportedAndTheOthersStillLoad)
{
    // The black list is the only one with rows, which is why its page ends up current.
    writeList(QStringLiteral(".lst_black"), AccessListModel::Kind::Plate, 3);
    // A folder where the white list file should be cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(stateFolder() + QStringLiteral("KOVA_List.lst_white")));
    TFormMain& w = open();
    // Exactly one error box is shown, for the white list, and loading goes on with the remaining
    // lists.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(list(2).count(), 3);
    // Steps after the failing one ran: page choice and refresh.
    EXPECT_EQ(w.PageControlPlateList->currentWidget(), w.tsBlackList);
}

// A second window on the same home reports one error and does not own the state. Its changes and
// its close write nothing, while the first window still writes on close even though its list is
// empty.
TEST_F(MainWindowTest, ASecondCopySaysSoAndNeverWritesTheState)
{
    open();
    RecordingPrompts secondPrompts;
    auto second = std::make_unique<TFormMain>(&secondPrompts);
    ASSERT_EQ(secondPrompts.shown.size(), 1u);
    EXPECT_EQ(secondPrompts.shown[0].kind, QStringLiteral("error"));
    EXPECT_FALSE(second->ownsState());
    EXPECT_TRUE(form->ownsState());
    second->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    second->close();
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.lst")));

    form->close();
    EXPECT_TRUE(QFileInfo::exists(stateFolder() + QStringLiteral("KOVA_List.lst")));
    EXPECT_TRUE(prompts.shown.empty());
}
