/*
 * Exercises AccessListModel, the row model behind the Wiegand, Plate and Host lists, through its
 * public commands: row numbering, cell access, lookup, add-or-update, selection, deletion, plate
 * transforms, sorting, undo and redo of edits, and swapping the whole state. The helpers column
 * and fill read one column in display order and append rows. The first test runs every
 * row-changing command under QAbstractItemModelTester so any broken index or change notice fails
 * at once. Sort results are checked against a std::stable_sort that uses EntryRules::CompareText.
 * The HostInfo helpers AddOrUpdateHost and HostAt are checked on a Host list.
 */
#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "lists/HostInfo.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

using Kind = AccessListModel::Kind;

// Reads cell(r, c) for every row in the current display order; a column outside the row yields one
// empty string per row.
QStringList column(const AccessListModel& m, int c)
{
    QStringList out;
    for (int r = 0; r < m.count(); ++r)
        out << m.cell(r, c);
    return out;
}

// Plates without a matching entry in seconds get an empty second cell, so fill(m, {"A", "B"})
// appends two rows whose second cell is empty.
void fill(AccessListModel& m, const QStringList& plates, const QStringList& seconds = {})
{
    for (int i = 0; i < plates.size(); ++i)
        m.append(plates[i], i < seconds.size() ? seconds[i] : QString());
}

// Every command that changes the rows, driven under Qt's model checker: it fails at once on an
// index, a count or a begin/end notice that breaks the rules views rely on.
TEST(AccessListModel, EveryChangeKeepsTheRulesViewsRelyOn)
{
    // Each kind runs the same sequence; SCOPED_TRACE tags any failure with the kind's integer
    // value.
    for (const Kind kind : {Kind::Wiegand, Kind::Plate, Kind::Host}) {
        SCOPED_TRACE(int(kind));
        AccessListModel m(kind);
        // The tester keeps a pointer to m, so it must be declared after m and is destroyed before
        // it; Fatal stops the test at the first broken rule.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Wiegand rows carry the number "7" in the second cell; the other kinds leave it empty.
        const QString second = kind == Kind::Wiegand ? QStringLiteral("7") : QString();
        if (kind == Kind::Host) {
            m.appendHost(QStringLiteral("cam1"), QStringLiteral("u"), QStringLiteral("p"));
            m.appendHost(QStringLiteral("cam2"), QStringLiteral("u"), QStringLiteral("p"));
        } else {
            // The repeated "ab 12" gives takeDuplicates and deleteDuplicates work to do, and the
            // spaces give removeSpaces and insertSpaces something to change.
            fill(m, {"ab 12", "CD34", "ab 12", "ef56"}, {second, second, second, second});
            m.addOrUpdate(QStringLiteral("GH78"), second, true);
            // CD34 already exists, so with update set this changes its second cell (to "8" on
            // Wiegand) instead of adding a row.
            m.addOrUpdate(QStringLiteral("CD34"), kind == Kind::Wiegand ? QStringLiteral("8") : QString(), true);
        }
        m.setCell(0, 1, QStringLiteral("zz 99"));
        m.columnClicked(1);
        m.columnClicked(1);
        m.columnClicked(0);
        // columnClickedKeep returns a SortEdit that undoSort and redoSort take back, so the sort
        // is undone and then redone.
        const AccessListModel::SortEdit sort = m.columnClickedKeep(2);
        m.undoSort(sort);
        m.redoSort(sort);
        if (kind != Kind::Host) {
            m.insertSpaces();
            m.removeSpaces();
            m.toUpperCase();
            // The CellEdits returned by upperCaseKeep are handed straight to swapCells; the
            // SpaceEdits below go through undo then redo the same way.
            AccessListModel::CellEdits upper = m.upperCaseKeep();
            m.swapCells(upper);
            AccessListModel::SpaceEdits spaces = m.insertSpacesKeep();
            m.undoSpaces(spaces);
            m.redoSpaces(spaces);
            // The rows taken as duplicates are restored at once, so the following deleteDuplicates
            // still finds them.
            m.restoreRows(m.takeDuplicates());
            m.deleteDuplicates();
            m.deleteEndedPeriods(QDate(2030, 1, 1));
        }
        m.selectAll();
        m.setSelected(0, false);
        m.restoreRows(m.takeSelected());
        m.restoreRows(m.takeRows({0}));
        m.deleteRows({0});
        // Three fresh rows named NEW0 to NEW2 with row numbers 1 to 3, built outside the model.
        ListRows rows(3);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].first = QStringLiteral("NEW%1").arg(i);
            rows[i].rowNumber = qint32(i + 1);
        }
        // A copy, because rows is moved into replaceAll further down.
        ListRows more = rows;
        m.appendAll(std::move(more));
        // Swapping in an empty state leaves no rows and returns the old state, which is then
        // swapped back.
        AccessListModel::ListState old = m.exchangeState({});
        EXPECT_EQ(m.count(), 0);
        m.exchangeState(std::move(old));
        m.replaceAll(std::move(rows));
        m.deleteSelected();
        m.clearList();
        // The Qt row count agrees with count once the list is cleared.
        EXPECT_EQ(m.rowCount(), 0);
    }
}

// Rows 1, 2, 3 lose row number 2; the appended D4 gets 3, one past the two rows left, and the
// survivors keep 1 and 3.
TEST(AccessListModel, RowNumbersAreGivenOnceAndNeverRenumbered)
{
    AccessListModel m(Kind::Wiegand);
    m.append("A1", "1");
    m.append("B2", "2");
    m.append("C3", "3");
    m.deleteRows({1});
    m.append("D4", "4");
    EXPECT_EQ(column(m, 0), (QStringList{"1", "3", "3"}));
}

// Plate columns are 0 row number, 1 plate, 2 second cell; column 3, column -1 and row 5 lie
// outside and read empty, and writes there leave the row unchanged.
TEST(AccessListModel, CellsOutsideTheRowReadEmptyAndAreNotWritten)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"AB12"}, {"v"});
    EXPECT_EQ(m.cell(0, 3), QString());
    EXPECT_EQ(m.cell(0, -1), QString());
    EXPECT_EQ(m.cell(5, 1), QString());
    m.setCell(0, 3, "x");
    m.setCell(0, -1, "x");
    EXPECT_EQ(m.cell(0, 1), "AB12");
    EXPECT_EQ(m.cell(0, 2), "v");
}

// On a Host list column 0 matches "CAM2" to "Cam2" ignoring case; on a Plate list column 1 must
// match exactly, so "AB12" finds row 1 rather than "ab12" at row 0, and a trailing space finds row
// 2.
TEST(AccessListModel, FindItemMatchesCaptionsIgnoringCaseAndSubItemsExactly)
{
    AccessListModel hosts(Kind::Host);
    hosts.appendHost("cam1", "u", "p");
    hosts.appendHost("Cam2", "u", "p");
    EXPECT_EQ(hosts.findItem("CAM2", 0), 1);
    EXPECT_EQ(hosts.findItem("cam3", 0), -1);

    AccessListModel m(Kind::Plate);
    fill(m, {"ab12", "AB12", "AB12 "});
    EXPECT_EQ(m.findItem("AB12", 1), 1);
    EXPECT_EQ(m.findItem("AB12 ", 1), 2);
    EXPECT_EQ(m.findItem("AB12", 3), -1);
    EXPECT_EQ(m.findItem("AB12", -1), -1);
}

// Without update, the same plate is appended twice and no selection or scroll signal is raised.
TEST(AccessListModel, AddWithoutUpdateAppendsDuplicatesAndTouchesNoSelection)
{
    AccessListModel m(Kind::Wiegand);
    QSignalSpy sel(&m, &AccessListModel::rowSelectionChanged);
    QSignalSpy scroll(&m, &AccessListModel::scrollToRowRequested);
    m.addOrUpdate("AB12", "1", false);
    m.addOrUpdate("AB12", "1", false);
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.selectedCount(), 0);
    EXPECT_EQ(sel.count(), 0);
    EXPECT_EQ(scroll.count(), 0);
}

// Each call returns the index of the row it touched; only a plate equal in case and spacing counts
// as the same row.
TEST(AccessListModel, AddWithUpdateChangesOnlyTheSecondCellOfTheExactPlate)
{
    AccessListModel m(Kind::Wiegand);
    m.append("AB12", "100");
    m.append("CD34", "200");
    m.setSelected(1, true);

    QSignalSpy sel(&m, &AccessListModel::rowSelectionChanged);
    QSignalSpy scroll(&m, &AccessListModel::scrollToRowRequested);

    // The second cell already holds "100", so the row count stays 2 while the row is still
    // returned.
    EXPECT_EQ(m.addOrUpdate("AB12", "100", true), 0);  // same cell: nothing added
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.addOrUpdate("AB12", "101", true), 0);
    EXPECT_EQ(m.cell(0, 2), "101");
    EXPECT_EQ(m.cell(0, 0), "1");
    // The new rows land at indexes 2 and 3 and get row numbers 3 and 4.
    EXPECT_EQ(m.addOrUpdate("ab12", "5", true), 2);   // letter case differs: new row
    EXPECT_EQ(m.addOrUpdate("AB12 ", "6", true), 3);  // trailing space differs: new row
    EXPECT_EQ(column(m, 0), (QStringList{"1", "2", "3", "4"}));

    // Rows selected before stay selected; each touched row joins the selection and is scrolled to.
    EXPECT_TRUE(m.isSelected(1));
    EXPECT_TRUE(m.isSelected(0));
    EXPECT_EQ(m.selectedCount(), 4);
    // Selection signals: row 0 on the first call, none on the second since it is already selected,
    // then rows 2 and 3; every one of the four calls scrolls, the last to row 3.
    ASSERT_EQ(sel.count(), 3);  // row 0 once (already selected the second time), rows 2 and 3
    EXPECT_EQ(sel.at(0).at(0).toInt(), 0);
    EXPECT_EQ(scroll.count(), 4);
    EXPECT_EQ(scroll.last().at(0).toInt(), 3);
}

// On Plate, clearList returns to column 0 ascending after a descending sort on column 1; on Host
// it sets the column to -1 and keeps the descending direction.
TEST(AccessListModel, ClearListResetsTheSortState)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"B", "A"});
    m.columnClicked(1);
    EXPECT_EQ(m.sortColumn(), 1);
    m.columnClicked(1);
    EXPECT_FALSE(m.sortAscending());
    m.clearList();
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.sortColumn(), 0);
    EXPECT_TRUE(m.sortAscending());

    AccessListModel hosts(Kind::Host);
    hosts.appendHost("b", "u", "p");
    hosts.appendHost("a", "u", "p");
    hosts.columnClicked(0);
    hosts.columnClicked(0);
    hosts.clearList();
    EXPECT_EQ(hosts.sortColumn(), -1);
    EXPECT_FALSE(hosts.sortAscending()) << "the device list keeps its direction";
}

// takeRows hands back every row with its selected flag, empties the model with one modelReset and
// leaves the earlier shareRows copy at its three rows.
TEST(AccessListModel, TakenRowsLeaveTheListEmptyAndASharedCopyAsItWas)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"B", "A", "C"});
    m.setSelected(1, true);
    const std::shared_ptr<const ListRows> saving = m.shareRows();
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    const ListRows taken = m.takeRows();
    ASSERT_EQ(taken.size(), 3U);
    EXPECT_EQ(taken[1].first.toString(), "A");
    EXPECT_TRUE(taken[1].selected);
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.selectedCount(), 0);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(saving->size(), 3U);
    EXPECT_EQ((*saving)[2].first.toString(), "C");

    // Held by nothing else, the rows themselves are handed over.
    fill(m, {"D"});
    // With no shared copy alive, the returned vector's storage is the model's own, so its data()
    // equals this address.
    const ListEntry* first = &m.entries()[0];
    const ListRows alone = m.takeRows();
    EXPECT_EQ(alone.data(), first);
    EXPECT_EQ(m.count(), 0);
}

// Selecting row 3 twice raises one rowSelectionChanged; deselectAll returns 3, the last selected
// row; deselectAll and selectAll each raise selectionReset once, giving the count of 2.
TEST(AccessListModel, SelectionCountsAndBulkSelection)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"A", "B", "C", "D"});
    QSignalSpy sel(&m, &AccessListModel::rowSelectionChanged);
    QSignalSpy reset(&m, &AccessListModel::selectionReset);
    m.setSelected(1, true);
    m.setSelected(3, true);
    m.setSelected(3, true);
    EXPECT_EQ(sel.count(), 2);
    EXPECT_EQ(m.selectedCount(), 2);
    EXPECT_EQ(m.firstSelected(), 1);
    EXPECT_EQ(m.selectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m.deselectAll(), 3) << "the last row that was selected";
    EXPECT_EQ(m.selectedCount(), 0);
    m.selectAll();
    EXPECT_EQ(m.selectedCount(), 4);
    EXPECT_EQ(sel.count(), 2) << "bulk selection raises no per-row events";
    EXPECT_EQ(reset.count(), 2);
}

// Rows 0, 2 and 4 go, leaving B and D with their row numbers 2 and 4; with nothing selected the
// second call deletes 0.
TEST(AccessListModel, DeleteSelectedKeepsOrderAndRowNumbers)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"A", "B", "C", "D", "E"});
    m.setSelected(0, true);
    m.setSelected(2, true);
    m.setSelected(4, true);
    EXPECT_EQ(m.deleteSelected(), 3);
    EXPECT_EQ(column(m, 1), (QStringList{"B", "D"}));
    EXPECT_EQ(column(m, 0), (QStringList{"2", "4"}));
    EXPECT_EQ(m.selectedCount(), 0);
    EXPECT_EQ(m.deleteSelected(), 0);
}

// Only the third row, an exact AB12, goes; ab12 differs in case and stays, and each second cell
// stays with its row. In the second list A, A, B, A, B, C keep rows 1, 3 and 6.
TEST(AccessListModel, DeleteDuplicatesKeepsTheFirstOfEachExactPlate)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"AB12", "CD34", "AB12", "ab12"}, {"x", "y", "z", "w"});
    EXPECT_EQ(m.deleteDuplicates(), 1);
    EXPECT_EQ(column(m, 1), (QStringList{"AB12", "CD34", "ab12"}));
    EXPECT_EQ(column(m, 0), (QStringList{"1", "2", "4"}));
    EXPECT_EQ(column(m, 2), (QStringList{"x", "y", "w"}));
    EXPECT_EQ(m.deleteDuplicates(), 0);

    AccessListModel many(Kind::Wiegand);
    fill(many, {"A", "A", "B", "A", "B", "C"});
    EXPECT_EQ(many.deleteDuplicates(), 3);
    EXPECT_EQ(column(many, 0), (QStringList{"1", "3", "6"}));
}

// removeSpaces drops spaces but not the tab, toUpperCase raises ä to Ä, and insertSpaces splits
// letter runs from digit runs; second cells and row numbers never change.
TEST(AccessListModel, PlateTransformsChangeOnlyThePlate)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"AB 12", "\u00E4b12", "AB12CD", "A\tB 1"}, {"v 1", "w", "", ""});
    m.removeSpaces();
    EXPECT_EQ(column(m, 1), (QStringList{"AB12", "\u00E4b12", "AB12CD", "A\tB1"}));
    m.toUpperCase();
    EXPECT_EQ(column(m, 1), (QStringList{"AB12", "\u00C4B12", "AB12CD", "A\tB1"}));
    m.insertSpaces();
    EXPECT_EQ(column(m, 1), (QStringList{"AB 12", "\u00C4B 12", "AB 12 CD", "A\tB 1"}));
    EXPECT_EQ(column(m, 2), (QStringList{"v 1", "w", "", ""}));
    EXPECT_EQ(column(m, 0), (QStringList{"1", "2", "3", "4"}));
}

// One parameterised sort case: the kind, the clicked column, the rows to fill and the expected
// column.
struct SortCase {
    const char* name;
    Kind kind;
    int column;
    QStringList plates;
    QStringList seconds;
    QStringList expectedColumn;  // the sorted column after one ascending sort
};

// Test names and listings show the case by name, never its raw bytes (which may hold logins).
[[maybe_unused]] void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class SortTest : public ::testing::TestWithParam<SortCase>
{};

// Row-number column 0 is clicked twice because its first click sorts descending; any other column
// sorts ascending on one click.
TEST_P(SortTest, AscendingOrder)
{
    const SortCase& c = GetParam();
    AccessListModel m(c.kind);
    fill(m, c.plates, c.seconds);
    if (c.column == 0) {
        m.columnClicked(0);  // first click on the row-number column: descending
        m.columnClicked(0);
    } else {
        m.columnClicked(c.column);
    }
    ASSERT_TRUE(m.sortAscending());
    // A row-number sort is checked through the plate column, since the row numbers themselves are
    // just 1 to n.
    EXPECT_EQ(column(m, c.column == 0 ? 1 : c.column), c.expectedColumn);
}

// Wiegand numbers sort by value: "$10" reads as hex 16, between 5 and 99999999999999. Plates fold
// only A to Z, so a2, AB, AB1, B1. Validity sorts by its stored text, the empty one first and 2023
// before 2024.
INSTANTIATE_TEST_SUITE_P(Cases, SortTest,
    ::testing::Values(SortCase{"WiegandNumbersAsNumbers", Kind::Wiegand, 2, {"A", "B", "C"},
                          {"99999999999999", "5", "$10"}, {"5", "$10", "99999999999999"}},
        SortCase{"PlatesFoldOnlyAToZ", Kind::Plate, 1, {"B1", "a2", "AB1", "AB"}, {}, {"a2", "AB", "AB1", "B1"}},
        SortCase{"ValidityByStoredText", Kind::Plate, 2, {"A", "B", "C"},
            {"20240101-20241231;00:00-23:59(1111111)", "", "20230101-20231231;00:00-23:59(1111111)"},
            {"", "20230101-20231231;00:00-23:59(1111111)", "20240101-20241231;00:00-23:59(1111111)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The order a plain stable sort with the row comparison gives: what every faster sort must match.
struct TextOrderCase {
    // Each case cycles texts over rows rows, optionally adding numeric suffixes, and sorts column
    // 1 or 2.
    const char* name;
    int column;
    QStringList texts;  // cycled over the rows
    int rows;
    int distinctSuffixes;  // > 0: row i gets a suffix (i % distinctSuffixes), for many distinct texts
};

[[maybe_unused]] void PrintTo(const TextOrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextOrderTest : public ::testing::TestWithParam<TextOrderCase>
{};

// Equal texts must keep their insertion order in both directions, as std::stable_sort with r < 0
// or r > 0 keeps them.
TEST_P(TextOrderTest, BothDirectionsMatchAStableSortByCompareText)
{
    const TextOrderCase& c = GetParam();
    QStringList texts;
    for (int i = 0; i < c.rows; ++i) {
        QString t = c.texts[i % c.texts.size()];
        if (c.distinctSuffixes > 0)
            t += QString::number((i * 7919) % c.distinctSuffixes);
        texts << t;
    }
    for (const bool ascending : {true, false}) {
        AccessListModel m(Kind::Plate);
        // Column 1 puts the texts in the plates; otherwise every plate is "P" and the texts go in
        // the second cell.
        if (c.column == 1)
            fill(m, texts);
        else
            fill(m, QStringList(texts.size(), "P"), texts);
        // Row numbers start at 1 in fill order, so expected holds 1 to n and a - 1 indexes texts.
        std::vector<int> expected(size_t(texts.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = int(i) + 1;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int r = EntryRules::CompareText(texts[a - 1], texts[b - 1]);
            return ascending ? r < 0 : r > 0;
        });
        m.columnClicked(c.column);
        // A second click on the same column reverses the direction.
        if (!ascending)
            m.columnClicked(c.column);
        ASSERT_EQ(m.sortAscending(), ascending);
        std::vector<int> got;
        for (int r = 0; r < m.count(); ++r)
            got.push_back(m.entry(r).rowNumber);
        EXPECT_EQ(got, expected) << (ascending ? "ascending" : "descending");
    }
}

// These two periods differ only in their day mask.
const QString kPeriodA = "20240101-20241231;00:00-23:59(1111111)";
const QString kPeriodB = "20240101-20241231;00:00-23:59(1111100)";

INSTANTIATE_TEST_SUITE_P(Cases, TextOrderTest,
    ::testing::Values(TextOrderCase{"ValidityAlwaysAndOnePeriod", 2, {"", kPeriodA, kPeriodA, ""}, 50, 0},
        TextOrderCase{"ValidityPeriodsSharingAPrefix", 2, {kPeriodA, "", kPeriodB, kPeriodA.left(20)}, 40, 0},
        TextOrderCase{"LetterCaseVariantsAreEqualAndKeepTheirOrder", 2, {"abc", "ABC", "Abd", "ab", "", "aBc"}, 36, 0},
        TextOrderCase{
            "OnlyAToZFold", 2, {QString::fromUtf8("\xc3\xa9"), QString::fromUtf8("\xc3\x89"), "E", "e", "["}, 25, 0},
        TextOrderCase{"PlatesWithDuplicates", 1, {"B1", "a2", "AB1", "AB", "ab"}, 30, 0},
        TextOrderCase{"ManyDistinctTexts", 2, {"v", "V", "w"}, 6000, 3000},
        TextOrderCase{"ManyDistinctPlates", 1, {"AB", "ab", "A"}, 5000, 4999}),
    [](const auto& info) { return std::string(info.param.name); });

// replaceAll keeps the given row numbers 2, 10 and 9, which sort as numbers: 10, 9, 2 on the
// first, descending click and 2, 9, 10 on the second.
TEST(AccessListModel, RowNumbersSortAsNumbersAndTheFirstClickIsDescending)
{
    AccessListModel m(Kind::Plate);
    ListRows rows(3);
    rows[0].first = "x";
    rows[0].rowNumber = 2;
    rows[1].first = "y";
    rows[1].rowNumber = 10;
    rows[2].first = "z";
    rows[2].rowNumber = 9;
    m.replaceAll(std::move(rows));
    m.columnClicked(0);
    EXPECT_FALSE(m.sortAscending());
    EXPECT_EQ(column(m, 0), (QStringList{"10", "9", "2"}));
    m.columnClicked(0);
    EXPECT_EQ(column(m, 0), (QStringList{"2", "9", "10"}));
    m.columnClicked(1);
    EXPECT_TRUE(m.sortAscending());
    EXPECT_EQ(m.sortColumn(), 1);
}

// After a descending sort, clicking another column starts ascending; Wiegand column 2 sorts "10"
// after "3" as numbers.
TEST(AccessListModel, AnotherColumnSortsAscendingAfterADescendingSort)
{
    AccessListModel m(Kind::Wiegand);
    fill(m, {"B", "C", "A"}, {"2", "10", "3"});
    m.columnClicked(1);
    m.columnClicked(1);
    ASSERT_FALSE(m.sortAscending());
    ASSERT_EQ(column(m, 1), (QStringList{"C", "B", "A"}));
    m.columnClicked(2);
    EXPECT_EQ(m.sortColumn(), 2);
    EXPECT_TRUE(m.sortAscending());
    EXPECT_EQ(column(m, 2), (QStringList{"2", "3", "10"}));

    // From descending row numbers to a text column.
    m.columnClicked(0);
    m.columnClicked(0);
    ASSERT_FALSE(m.sortAscending());
    ASSERT_EQ(column(m, 0), (QStringList{"3", "2", "1"}));
    m.columnClicked(1);
    EXPECT_TRUE(m.sortAscending());
    EXPECT_EQ(column(m, 1), (QStringList{"A", "B", "C"}));
}

// ab12 and AB12 compare equal on the plate column, and the selection stays on the row holding "b"
// through both sorts.
TEST(AccessListModel, EqualPlatesCompareEqualAndSortKeepsSelection)
{
    AccessListModel m(Kind::Plate);
    fill(m, {"b", "ab12", "AB12"});
    m.setSelected(0, true);
    m.setSortState(1, true);
    EXPECT_EQ(m.compareRows(1, 2), 0);
    m.columnClicked(2);  // sorting some other column first
    m.columnClicked(1);
    EXPECT_EQ(m.cell(m.firstSelected(), 1), "b");
    EXPECT_EQ(m.selectedCount(), 1);
}

// data() shows the readable form while cell() keeps the stored text; a Host password shows as
// twelve asterisks though "secret" has six characters.
TEST(AccessListModel, DisplayTextHidesValidityAndPasswords)
{
    AccessListModel white(Kind::Plate);
    fill(white, {"A", "B"}, {"", "20231220-20231221;00:00-23:59(1111111)"});
    EXPECT_EQ(white.data(white.index(0, 2)).toString(), "always");
    EXPECT_EQ(
        white.data(white.index(1, 2)).toString(), QStringLiteral("2023-12-20 \u2013 2023-12-21, 00:00\u201323:59"));
    // The stored text stays as it was.
    EXPECT_EQ(white.cell(1, 2), "20231220-20231221;00:00-23:59(1111111)");

    AccessListModel hosts(Kind::Host);
    hosts.appendHost("cam", "user", "secret");
    EXPECT_EQ(hosts.data(hosts.index(0, 2)).toString(), "************");
    EXPECT_EQ(hosts.cell(0, 2), "secret");
}

// A caption equal to an existing one ignoring case updates its user and password and keeps the
// stored caption; an empty caption, user or password returns -1 and adds nothing.
TEST(HostInfo, AddOrUpdateHostFollowsTheDeviceRules)
{
    AccessListModel hosts(Kind::Host);
    EXPECT_EQ(AddOrUpdateHost(hosts, {"cam1", "admin", "pw"}), 0);
    EXPECT_EQ(AddOrUpdateHost(hosts, {"CAM1", "root", "pw2"}), 0);
    EXPECT_EQ(hosts.count(), 1);
    EXPECT_EQ(hosts.cell(0, 0), "cam1") << "the caption keeps its own letter case";
    EXPECT_EQ(hosts.cell(0, 1), "root");
    EXPECT_EQ(hosts.cell(0, 2), "pw2");
    EXPECT_EQ(AddOrUpdateHost(hosts, {"cam2", "u", ""}), -1);
    EXPECT_EQ(AddOrUpdateHost(hosts, {"", "u", "p"}), -1);
    EXPECT_EQ(AddOrUpdateHost(hosts, {"cam2", "", "p"}), -1);
    EXPECT_EQ(hosts.count(), 1);
    EXPECT_EQ(hosts.mark(0), -1) << "a new row carries no mark until the next reset";
    const THostInfo h = HostAt(hosts, 0);
    EXPECT_EQ(h.hostname, "cam1");
    EXPECT_EQ(h.password, "pw2");
}

}  // namespace

namespace {

// Plates P0 to P59999 each appear twice; the first copy, row i, holds n - i, so after deleting
// duplicates the second cells run from 120000 down to 60001.
TEST(AccessListModel, LargeListsKeepTheirRowsThroughGrowthSortAndDeletion)
{
    // Past the size where the row vector takes large blocks (several megabytes).
    const int n = 120000;
    // Every later check depends on row i holding plate P(i % 60000) and second cell n - i.
    AccessListModel m(Kind::Wiegand);
    for (int i = 0; i < n; ++i)
        m.append(QStringLiteral("P%1").arg(i % (n / 2)), QString::number(n - i));
    ASSERT_EQ(m.count(), n);
    EXPECT_EQ(m.deleteDuplicates(), n / 2);
    m.columnClicked(2);  // by id-number, ascending
    ASSERT_EQ(m.count(), n / 2);
    // The smallest number left is 60001, the largest 120000, which belongs to row number 1.
    EXPECT_EQ(m.cell(0, 2), QString::number(n / 2 + 1));
    EXPECT_EQ(m.cell(n / 2 - 1, 2), QString::number(n));
    EXPECT_EQ(m.cell(n / 2 - 1, 0), QStringLiteral("1"));
    // The copy taken before clearList still holds all 60000 rows; its front is P59999, the row
    // holding 60001.
    ListRows copy = m.entries();
    m.clearList();
    EXPECT_EQ(copy.size(), size_t(n / 2));
    EXPECT_EQ(copy.front().first, QStringLiteral("P%1").arg(n / 2 - 1));
}

}  // namespace
