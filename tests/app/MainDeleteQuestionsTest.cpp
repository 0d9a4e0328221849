// A delete the operator cannot see whole asks first and names what would go.
#include "MainWindowFixture.h"

#include "app/ListEdits.h"

#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

namespace {

// Every delete or clear question ends with this note after its main sentence, so each expected
// text below is built as the sentence plus kUndoNote.
const QString kUndoNote = QStringLiteral(
    "\n\nEdit > Undo brings them back until the program is closed; after that, this cannot be undone.");

}  // namespace

// The menu item and a Delete key click in the device list each ask one confirm that names all
// three selected devices in list order, and a No keeps all three. A Yes deletes them, and Edit >
// Undo puts all three back. With only one device selected, nothing is asked: gate-2 goes and
// gate-3 moves up to row 1.
TEST_F(MainWindowTest, DeletingSelectedDevicesNamesThemFirst)
{
    TFormMain& w = open();
    for (const char* host : {"gate-1", "gate-2", "gate-3"})
        addHost(QString::fromLatin1(host));
    struct Case {
        const char* what;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Devices > Delete selected", [&w] { w.Actions->mnuHostDeleteSelection->trigger(); }},
        {"Delete key in the device list", [&w] { QTest::keyClick(w.PanelRight->HostList1, Qt::Key_Delete); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round selects all three again and refreshes, so the second press starts from the
        // same state as the first.
        hosts().selectAll();
        w.UpdateUI();
        prompts.shown.clear();
        prompts.answer = false;
        c.press();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("confirm"));
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Delete 3 devices: gate-1, gate-2, gate-3?") + kUndoNote);
        EXPECT_EQ(hosts().count(), 3);
    }

    // Yes deletes them; the safety net the question speaks of brings them back.
    prompts.shown.clear();
    prompts.answer = true;
    w.Actions->mnuHostDeleteSelection->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(hosts().count(), 0);
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(hosts().count(), 3);

    // One device, the row just clicked, goes without a question.
    hosts().deselectAll();
    hosts().setSelected(1, true);
    prompts.shown.clear();
    prompts.answer = false;
    w.Actions->mnuHostDeleteSelection->trigger();
    EXPECT_TRUE(prompts.shown.empty());
    ASSERT_EQ(hosts().count(), 2);
    EXPECT_EQ(hosts().cell(1, 0), QStringLiteral("gate-3"));
}

// Selections of 2, 12 and 1 of the White list's 14 entries are tried. The question names the list
// and the count and lists at most ten plates in row order, with "and N more" for the rest: 12
// selected show P00 to P09 and "and 2 more". One selected entry is deleted without a question,
// leaving 13.
TEST_F(MainWindowTest, DeletingSeveralPlatesNamesTheListTheCountAndThePlates)
{
    TFormMain& w = open();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    // The width and fill given to arg make the names two digits each, P00 to P13, matching the
    // expected texts.
    for (int i = 0; i < 14; ++i)
        list(1).append(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), QString());
    const QString first10 = QStringLiteral("P00, P01, P02, P03, P04, P05, P06, P07, P08, P09");
    struct Case {
        const char* what;
        std::vector<int> selected;
        QString question;  // empty: none asked
    };
    const Case cases[] = {
        {"two", {3, 7}, QStringLiteral("Delete 2 entries of the White list: P03, P07?") + kUndoNote},
        {"more than are named", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
            QStringLiteral("Delete 12 entries of the White list: %1 and 2 more?").arg(first10) + kUndoNote},
        {"one, in sight", {5}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list(1).deselectAll();
        for (int row : c.selected)
            list(1).setSelected(row, true);
        w.UpdateUI();
        prompts.shown.clear();
        prompts.answer = false;
        w.Actions->mnuPlateDeleteSelection->trigger();
        if (c.question.isEmpty()) {
            EXPECT_TRUE(prompts.shown.empty());
            EXPECT_EQ(list(1).count(), 13);
            // The case with no question really deletes, so it must come last in the table, and
            // break ends the loop there.
            break;
        }
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("confirm"));
        EXPECT_EQ(prompts.shown[0].text, c.question);
        EXPECT_EQ(list(1).count(), 14);
    }

    // Yes deletes them all.
    list(1).deselectAll();
    list(1).setSelected(0, true);
    list(1).setSelected(1, true);
    w.UpdateUI();
    prompts.answer = true;
    w.Actions->mnuPlateDeleteSelection->trigger();
    // The single delete left 13 entries; the two selected now go as well, leaving 11.
    EXPECT_EQ(list(1).count(), 11);
}

// 1234 entries on page 2, the Black list, make the count appear with a thousands separator as
// 1,234, and a No keeps all 1234.
TEST_F(MainWindowTest, ClearListNamesTheListAndItsCount)
{
    TFormMain& w = open();
    w.PlateLists->PageControlPlateList->setCurrentIndex(2);
    for (int i = 0; i < 1234; ++i)
        list(2).append(QStringLiteral("B%1").arg(i), QString());
    w.UpdateUI();
    prompts.answer = false;
    w.Actions->mnuPlateClearList->trigger();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
        QStringLiteral("Clear list ?\n\nThe Black list holds 1,234 entries; all of them are deleted.") + kUndoNote);
    EXPECT_EQ(list(2).count(), 1234);
}
