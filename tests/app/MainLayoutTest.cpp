// The window on a small screen, the device selection in sight, numbers and captions whole,
// and the file types the open dialog offers.
#include "MainWindowFixture.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

TEST_F(MainWindowTest, TheWindowOpensInsideTheScreenWithEveryTabCaptionWhole)
{
    TFormMain& w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // availableGeometry leaves out the screen's reserved areas, and frameGeometry includes the
    // window decorations, so the whole framed window must fit; the streamed text prints both sizes
    // when it does not.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(w.frameGeometry()))
        << "screen " << available.width() << "x" << available.height() << ", window at " << w.frameGeometry().x() << ","
        << w.frameGeometry().y() << " size " << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    // The menu bar's top-left corner, mapped to global coordinates, must also lie on the screen.
    EXPECT_TRUE(available.contains(w.Menus->MainMenu1->mapToGlobal(QPoint(0, 0))));

    for (QTabWidget* pages : std::initializer_list<QTabWidget*>{
             w.PlateLists->PageControlPlateList, w.PageControlEditPlate, w.PanelRight->PageControlHostList}) {
        const QTabBar* bar = pages->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            // Hidden tabs show no caption, so they are not checked.
            if (!bar->isTabVisible(i))
                continue;
            SCOPED_TRACE(bar->tabText(i).toStdString());
            const QRect tab = bar->tabRect(i);
            // Captions with their entry counts may be wider than the panel together: then the bar
            // scrolls, and each caption is still shown whole.
            if (!bar->usesScrollButtons())
                EXPECT_TRUE(bar->rect().contains(tab));
            // A tab at least as wide as its caption's advance in the bar's own font shows the text
            // without eliding it.
            EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)));
        }
    }
    // The plate editor's button stays on its page with the weekday boxes above it.
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    w.UpdateUI();
    EXPECT_TRUE(w.PageControlEditPlate->tsEditPlateList->rect().contains(w.PageControlEditPlate->btnAdd2->geometry()));
}

TEST_F(MainWindowTest, TheRowNumberColumnGrowsWithTheLargestNumber)
{
    TFormMain& w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The column's first width is kept so the check can show that it never shrinks below it.
    const int start = w.PlateLists->PlateList1->header()->sectionSize(0);
    ListRows rows(1);
    rows[0].first = QStringLiteral("AB12");
    rows[0].second = QStringLiteral("5");
    // A six-digit row number is the widest text the column has to hold, so it must be at least 4 +
    // the advance of "100000".
    rows[0].rowNumber = 100000;
    list(0).replaceAll(std::move(rows));
    const QFontMetrics metrics(w.PlateLists->PlateList1->font());
    // The painter draws 4 pixels in from the column's left edge.
    EXPECT_GE(
        w.PlateLists->PlateList1->header()->sectionSize(0), 4 + metrics.horizontalAdvance(QStringLiteral("100000")));
    EXPECT_GE(w.PlateLists->PlateList1->header()->sectionSize(0), start);

    // Rows added one by one count too.
    for (int i = 0; i < 3; ++i)
        list(1).append(QStringLiteral("P"), QString());
    // After three appended rows the largest number is 3, and the white list's column must fit it
    // with the same 4-pixel inset.
    EXPECT_GE(w.PlateLists->WhiteList1->header()->sectionSize(0), 4 + metrics.horizontalAdvance(QStringLiteral("3")));
}

TEST_F(MainWindowTest, TheDeviceSelectionShowsWithoutTheFocusAndTheStatusBarCountsIt)
{
    TFormMain& w = open();
    // The label is looked up by object name and must be the same object as the status bar's
    // member, so a lookup by name finds it.
    auto* label = w.StatusBar1->findChild<QLabel*>(QStringLiteral("lblSendTarget"));
    ASSERT_EQ(label, w.StatusBar1->lblSendTarget);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("No devices"));
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    addHost(QStringLiteral("cam3"));
    // With all three hosts selected the label reads 3 of 3; deselecting row 0 leaves 2 of 3.
    w.Devices->SelectAllHosts();
    EXPECT_EQ(label->text(), QStringLiteral("Send to 3 of 3 devices"));
    hosts().setSelected(0, false);
    EXPECT_EQ(label->text(), QStringLiteral("Send to 2 of 3 devices"));
    // Row 1 gets mark 1 while it is still selected; the colour checks below expect that row
    // painted red rather than highlighted.
    hosts().setMark(1, 1);

    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Moving the focus to the send button leaves the host list without it, so the list paints its
    // selection with the Inactive palette group.
    w.PanelCenter->btnSend->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w.PanelRight->HostList1->hasFocus());
    const QImage image = w.PanelRight->HostList1->viewport()->grab().toImage();
    const auto colourOf = [&](int row) {
        const QRect r = w.PanelRight->HostList1->visualRect(hosts().index(row, 0));
        // The pixel is taken 4 pixels inside the row's right edge at its vertical centre, away
        // from the text drawn at the left.
        return QColor(image.pixel(r.right() - 4, r.center().y()));
    };
    const QColor inactive = w.PanelRight->HostList1->palette().color(QPalette::Inactive, QPalette::Highlight);
    // If the inactive highlight equalled Base, the checks below could not tell a selected row from
    // an unselected one.
    ASSERT_NE(inactive, w.PanelRight->HostList1->palette().color(QPalette::Base));
    // Row 0 was deselected and shows Base; row 2 is selected and shows the inactive highlight.
    EXPECT_EQ(colourOf(0), w.PanelRight->HostList1->palette().color(QPalette::Base));
    EXPECT_EQ(colourOf(1), QColor(255, 100, 100)) << "a failure mark stays red";
    EXPECT_EQ(colourOf(2), inactive);

    // With the focus, the list's own selection colour.
    w.PanelRight->HostList1->setFocus();
    QApplication::processEvents();
    const QImage focused = w.PanelRight->HostList1->viewport()->grab().toImage();
    const QRect third = w.PanelRight->HostList1->visualRect(hosts().index(2, 0));
    // With the focus, the selected third row paints (100, 255, 100) instead of the inactive
    // highlight.
    EXPECT_EQ(QColor(focused.pixel(third.right() - 4, third.center().y())), QColor(100, 255, 100));
}

TEST_F(MainWindowTest, TheOpenDialogOffersCsvFiles)
{
    TFormMain& w = open();
    // The first filter must cover both .csv and .txt, and "All files (*)" must appear as an exact
    // entry.
    const QStringList filters = w.Files->OpenDialog1->nameFilters();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.csv")));
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.txt")));
    EXPECT_TRUE(filters.contains(QStringLiteral("All files (*)")));
}
