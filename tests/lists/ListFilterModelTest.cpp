/*
 * Tests ListFilterModel, a view over an AccessListModel that shows only the rows an EntryFilter
 * matches and maps between shown rows and rows of the list. Matching ignores letter case, blanks
 * and dashes and looks for the text anywhere in the plate or second cell, so "ab123" finds
 * "AB-123", "ab 123" and "XAB123". The tests check the row mapping, index rules under
 * QAbstractItemModelTester, that typing and deleting filter text gives what a fresh filter gives,
 * and that the model follows appends, sorts, edits, deletes, clears and selection of the list.
 */
#include "lists/ListFilterModel.h"
#include "lists/AccessListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

namespace {

using Kind = AccessListModel::Kind;

// Reads column 1, the plate, of each shown row in shown order.
QStringList shownPlates(const ListFilterModel& f)
{
    QStringList out;
    for (int r = 0; r < f.rowCount(); ++r)
        out << f.data(f.index(r, 1)).toString();
    return out;
}

// Each row gets the second cell "1", an id number a Wiegand list accepts.
void fill(AccessListModel& m, const QStringList& plates)
{
    for (const QString& p : plates)
        m.append(p, QStringLiteral("1"));
}

TEST(ListFilterModel, ShowsEveryRowWithoutAFilterAndTheMatchesWithOne)
{
    AccessListModel m(Kind::Wiegand);
    fill(m, {"AB-123", "CD-1", "ab 123", "XAB123"});
    ListFilterModel f(&m);
    EXPECT_FALSE(f.isFiltering());
    EXPECT_EQ(f.shownCount(), 4);
    f.setFilter(EntryFilter(QStringLiteral("ab123")));
    EXPECT_TRUE(f.isFiltering());
    EXPECT_EQ(shownPlates(f), (QStringList{"AB-123", "ab 123", "XAB123"}));
    // Shown row 1 is list row 2 ("ab 123"); list row 1 ("CD-1") is hidden, so shownRow gives -1
    // for it.
    EXPECT_EQ(f.sourceRow(1), 2);
    EXPECT_EQ(f.shownRow(2), 1);
    EXPECT_EQ(f.shownRow(1), -1);
    // Row numbers (column 0) are the list's own.
    EXPECT_EQ(f.data(f.index(1, 0)).toString(), QStringLiteral("3"));
    f.setFilter(EntryFilter());
    EXPECT_EQ(f.shownCount(), 4);
    // An empty filter shows every row, and shown rows equal list rows again.
    EXPECT_EQ(f.shownRow(1), 1);
}

TEST(ListFilterModel, IndexesKeepTheModelRulesThroughFilterAndChanges)
{
    AccessListModel m(Kind::Wiegand);
    fill(m, {"AB-123", "CD-1", "ab 123", "XAB123"});
    ListFilterModel f(&m);
    // Fails the test on any index, count or signal that breaks the rules views rely on.
    QAbstractItemModelTester tester(&f, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Four rows and three columns (0 to 2): out-of-range rows or columns and any child index are
    // invalid, as the model is flat.
    EXPECT_FALSE(f.index(4, 0).isValid());
    EXPECT_FALSE(f.index(0, 3).isValid());
    EXPECT_FALSE(f.index(-1, 0).isValid());
    EXPECT_FALSE(f.index(0, 0, f.index(0, 0)).isValid());
    EXPECT_EQ(f.index(3, 2).row(), 3);
    f.setFilter(EntryFilter(QStringLiteral("ab123")));
    // The filter leaves three shown rows, so row 3 is out of range while column 2 stays valid.
    EXPECT_FALSE(f.index(3, 0).isValid());
    EXPECT_TRUE(f.index(2, 2).isValid());
    // The appended AB1234 matches and the sort reorders the list under an active filter; after the
    // filter is cleared all five rows are shown.
    m.append(QStringLiteral("AB1234"), QStringLiteral("2"));
    m.columnClicked(1);
    f.setFilter(EntryFilter());
    EXPECT_TRUE(f.index(4, 0).isValid());
}

TEST(ListFilterModel, NarrowingAndWideningGiveWhatAFreshFilterGives)
{
    AccessListModel m(Kind::Wiegand);
    // A fixed seed makes the 2000 plates, drawn from six characters, the same on every run.
    std::mt19937 rng(7);
    const QString chars = QStringLiteral("AB12- ");
    for (int i = 0; i < 2000; ++i) {
        QString p;
        for (int k = 0; k < 6; ++k)
            p += chars[int(rng() % chars.size())];
        m.append(p, QString::number(rng() % 1000));
    }
    ListFilterModel typed(&m);
    // The sequence narrows from "a" to "ab12", widens back to "ab1", then jumps to unrelated
    // texts, so both narrowing and widening paths are compared with a freshly built filter and
    // with a direct count via EntryFilter::matches.
    for (const char* text : {"a", "ab", "ab1", "ab12", "ab1", "b", "b-2", "12"}) {
        typed.setFilter(EntryFilter(QString::fromLatin1(text)));
        ListFilterModel fresh(&m);
        fresh.setFilter(EntryFilter(QString::fromLatin1(text)));
        EXPECT_EQ(typed.shownRows(), fresh.shownRows()) << text;
        int count = 0;
        for (int r = 0; r < m.count(); ++r)
            count += EntryFilter(QString::fromLatin1(text)).matches(m.entry(r)) ? 1 : 0;
        EXPECT_EQ(typed.shownCount(), count) << text;
    }
}

TEST(ListFilterModel, RowsWithEqualOrAlikeSecondCellsMatchEachOnItsOwn)
{
    AccessListModel m(Kind::Plate);
    const QString a = QStringLiteral("20240101-20241231;00:00-23:59(1111111)");
    const QString b = QStringLiteral("20250101-20251231;00:00-23:59(1111111)");
    // Runs of one shared text, equal texts apart, and texts of equal length that differ.
    const QString seconds[] = {a, a, QString(a.data(), a.size()), b, b, a, QString(), a, b};
    for (int i = 0; i < int(std::size(seconds)); ++i)
        m.append(i == 4 ? QStringLiteral("X-2025") : QStringLiteral("P%1").arg(i), seconds[i]);
    for (const char* text : {"2024", "2025", "x2025", "p", "p1", "1231"}) {
        ListFilterModel f(&m);
        const EntryFilter filter(QString::fromLatin1(text));
        f.setFilter(filter);
        std::vector<int> expected;
        for (int r = 0; r < m.count(); ++r)
            if (filter.matches(m.entry(r)))
                expected.push_back(r);
        EXPECT_EQ(f.shownRows(), expected) << text;
    }
    ListFilterModel f(&m);
    f.setFilter(EntryFilter(QStringLiteral("2025")));
    // "2025" matches rows 3, 4 and 8 through their second cell b; row 4's plate X-2025 matches as
    // well.
    EXPECT_EQ(f.shownRows(), (std::vector<int>{3, 4, 8}));
}

TEST(ListFilterModel, FollowsAddsDeletesAndSortsOfTheList)
{
    AccessListModel m(Kind::Wiegand);
    fill(m, {"B1", "A1", "C2", "A2"});
    ListFilterModel f(&m);
    f.setFilter(EntryFilter(QStringLiteral("a")));
    ASSERT_EQ(shownPlates(f), (QStringList{"A1", "A2"}));

    // An appended row shows when it matches and stays hidden when it does not.
    QSignalSpy inserted(&f, &QAbstractItemModel::rowsInserted);
    m.append(QStringLiteral("XA-9"), QStringLiteral("5"));
    m.append(QStringLiteral("Z9"), QStringLiteral("6"));
    // Two appends give one rowsInserted, since only XA-9 matches "a"; Z9 stays hidden.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(shownPlates(f), (QStringList{"A1", "A2", "XA-9"}));

    // Sorting the list keeps the filter and shows the matches in the new order.
    m.setSortState(1, false);
    // setSortState puts column 1 in descending order, so this click gives ascending and the next
    // one descending.
    m.columnClicked(1);  // same column: flips to ascending
    EXPECT_EQ(shownPlates(f), (QStringList{"A1", "A2", "XA-9"}));
    m.columnClicked(1);
    EXPECT_EQ(shownPlates(f), (QStringList{"XA-9", "A2", "A1"}));

    // A changed plate is looked at again on the next filter (the key of its row is not stale).
    const int z = m.findItem(QStringLiteral("Z9"), 1);
    // The row found as Z9 now reads ZA9, and the next filter matches it by its new plate.
    m.setCell(z, 1, QStringLiteral("ZA9"));
    f.setFilter(EntryFilter(QStringLiteral("a9")));
    // Both rows match "a9" once folded, shown in the descending order left by the last click.
    EXPECT_EQ(shownPlates(f), (QStringList{"ZA9", "XA-9"}));

    m.deleteRows({m.findItem(QStringLiteral("XA-9"), 1)});
    EXPECT_EQ(shownPlates(f), (QStringList{"ZA9"}));
    m.clearList();
    // Clearing the list leaves nothing shown.
    EXPECT_EQ(f.shownCount(), 0);
}

TEST(ListFilterModel, SelectionOfShownRowsOnly)
{
    AccessListModel m(Kind::Wiegand);
    fill(m, {"A1", "B1", "A2", "B2"});
    ListFilterModel f(&m);
    // List row 1 is selected but hidden by the filter below, so it counts for no shown selection.
    m.setSelected(1, true);
    f.setFilter(EntryFilter(QStringLiteral("a")));
    EXPECT_EQ(f.shownSelectedCount(), 0);
    // Replaces the selection with the shown rows 0 and 2, dropping the hidden row 1.
    m.setSelection(f.shownRows());
    EXPECT_EQ(m.selectedRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(f.shownSelectedRows(), (std::vector<int>{0, 2}));
    const int rows[] = {2};
    EXPECT_EQ(m.setRowsSelected(std::span<const int>(rows), false), 2);
    // One shown row stays selected after row 2 is deselected.
    EXPECT_EQ(f.shownSelectedCount(), 1);
}

}  // namespace
