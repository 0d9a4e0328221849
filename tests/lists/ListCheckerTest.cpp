/*
 * Tests ListChecker::CheckLists over four AccessListModel lists passed as wiegand, white, black
 * and ignore, so a finding's list field 0 to 3 names one of them. Each test fills a Lists fixture,
 * runs the check against the fixed date in kToday, and compares kind, list, rows, plate and detail
 * of the findings in the order returned. The expected arrays fix that order: white-and-black
 * findings first, then duplicates, ended periods and unreadable validities. PeriodEnded and
 * deleteEndedPeriods are also tested directly.
 */
#include "lists/ListChecker.h"
#include "lists/AccessListModel.h"

#include <gtest/gtest.h>

namespace {

using Kind = AccessListModel::Kind;
using ListChecker::FindingKind;

// A fixed today makes the end dates deterministic: kEnded ends the day before, kEndsToday on the
// day itself and so still runs, kFuture years later.
const QDate kToday(2024, 6, 15);
const QString kEnded = QStringLiteral("20240101-20240614;00:00-23:59(1111111)");
const QString kEndsToday = QStringLiteral("20240101-20240615;00:00-23:59(1111111)");
const QString kFuture = QStringLiteral("20240101-20301231;00:00-23:59(1111111)");

// The order of the pointers in check() gives each list its index in the findings: 0 wiegand, 1
// white, 2 black, 3 ignore.
struct Lists {
    AccessListModel wiegand{Kind::Wiegand};
    AccessListModel white{Kind::Plate};
    AccessListModel black{Kind::Plate};
    AccessListModel ignore{Kind::Plate};
    std::vector<ListChecker::Finding> check() const
    {
        return ListChecker::CheckLists({&wiegand, &white, &black, &ignore}, kToday);
    }
};

// The Wiegand id numbers "1" and "0x10" are both accepted, while "0" is rejected in the next test
// but one; a period ending on kToday gives no finding.
TEST(ListChecker, CleanListsGiveNoFindings)
{
    Lists l;
    l.wiegand.append("AB1", "1");
    l.wiegand.append("AB2", "0x10");
    l.white.append("AB1", QString());
    l.white.append("CD1", kEndsToday);
    l.black.append("EF1", kFuture);
    l.ignore.append("AB1", QString());  // the ignore list may repeat the white list
    l.ignore.append("GH1", QStringLiteral("20240101-20301231;08:00-17:00(1111100)"));
    EXPECT_TRUE(l.check().empty());
}

// Every case is a black-list row, so a case's index is its row and every finding must be a
// Rejected one on list 2.
TEST(ListChecker, StoredValiditiesThatCannotBeReadAreReported)
{
    Lists l;
    const struct {
        const char* validity;
        bool reported;
    } cases[] = {
        {"", false}, {"20240101-20301231;08:00-17:00(1111100)", false}, {"garbage", true},
        {"100000", true},                                   // a card number in the validity column
        {"20240101-20301231;08:00-17:00", true},            // no days
        {"20241301-20301231;08:00-17:00(1111111)", true},   // month 13
        {"20240101-20301231;08:00-25:00(1111111)", true},   // hour 25
        {"20240101-20301231;08:00-17:00(1111112)", true},   // a day digit that is no 0 or 1
        {"20240101-20301231;08:00-17:00(1111111) ", true},  // 39 characters
    };
    // The plate is P followed by the count before the append, which keeps plate number and row
    // equal.
    for (const auto& c : cases)
        l.black.append(QStringLiteral("P%1").arg(l.black.count()), QString::fromLatin1(c.validity));
    // A period that cannot be read is no ended one either; only "cannot be read" is said of it.
    const auto f = l.check();
    std::vector<int> reported;
    for (const ListChecker::Finding& finding : f) {
        EXPECT_EQ(finding.kind, FindingKind::Rejected);
        EXPECT_EQ(finding.list, 2);
        reported.push_back(finding.rows.front());
        EXPECT_TRUE(finding.detail.contains(QLatin1String("cannot be read"))) << finding.detail.toStdString();
    }
    std::vector<int> expected;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].reported)
            expected.push_back(int(i));
    // Reported rows come back in row order and match exactly the cases marked true; an empty
    // validity is not reported.
    EXPECT_EQ(reported, expected);
    ASSERT_FALSE(f.empty());
    // The detail quotes the stored validity text unchanged.
    EXPECT_EQ(f.front().detail, QStringLiteral("validity \"garbage\" cannot be read"));
}

// Wiegand W1 is a duplicate though its id numbers differ, and ignore Q1 is one though its
// validities differ; white rows 0 and 2 fold to the black plate AB123 and share one finding, while
// the black side gets its own.
TEST(ListChecker, FindsEachKindWithListAndRows)
{
    Lists l;
    l.wiegand.append("W1", "12");
    l.wiegand.append("W2", "0");          // row 1: id-number not valid
    l.wiegand.append("W1", "13");         // row 2: duplicate of row 0
    l.white.append("AB-123", QString());  // row 0: also on the black list
    l.white.append("XY1", kEnded);        // row 1: ended
    l.white.append("ab 123", QString());  // row 2: also on the black list (folded)
    l.black.append("ZZ9", QString());
    l.black.append("AB123", QString());  // row 1
    l.black.append("--", QString());     // row 2: no plate
    l.ignore.append("Q1", kEnded);       // row 0: ended
    l.ignore.append("Q1", QString());    // row 1: duplicate

    const auto f = l.check();
    struct Expected {
        FindingKind kind;
        int list;
        std::vector<int> rows;
    };
    const Expected expected[] = {
        {FindingKind::WhiteAndBlack, 1, {0, 2}},
        {FindingKind::WhiteAndBlack, 2, {1}},
        {FindingKind::Duplicate, 0, {0, 2}},
        {FindingKind::Duplicate, 3, {0, 1}},
        {FindingKind::PeriodEnded, 1, {1}},
        {FindingKind::PeriodEnded, 3, {0}},
        {FindingKind::Rejected, 0, {1}},
        {FindingKind::Rejected, 2, {2}},
    };
    ASSERT_EQ(f.size(), std::size(expected));
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].kind, expected[i].kind) << i;
        EXPECT_EQ(f[i].list, expected[i].list) << i;
        EXPECT_EQ(f[i].rows, expected[i].rows) << i;
    }
    // A finding's plate is the text of its first row as entered, not the folded form.
    EXPECT_EQ(f[0].plate, QStringLiteral("AB-123"));
    // f[4] is white row 1 (XY1); the detail gives the end date of its validity.
    EXPECT_EQ(f[4].detail, QStringLiteral("ended 2024-06-14"));
}

// White-and-black findings come in pairs, white then black, ordered by each pair's first white
// row: CD1 at row 0 comes before AB-1 at row 1. "a-b-1" folds to the same plate as AB1.
TEST(ListChecker, WhiteAndBlackGroupsAndEndedDetailsFollowEachRow)
{
    Lists l;
    l.white.append("CD1", QString());
    l.white.append("AB-1", QString());
    l.white.append("cd 1", QString());
    l.white.append("ab1", QString());
    l.black.append("AB1", QString());
    l.black.append("CD-1", QString());
    l.black.append("a-b-1", QString());
    // Equal and unequal validity texts in a row: each row's own end date counts.
    l.ignore.append("Q1", kEnded);
    // Q2 and Q3 hold equal texts yet each gets its own finding; Q4 has an x where the dash between
    // the dates belongs, so it is Rejected rather than ended.
    l.ignore.append("Q2", QStringLiteral("20230101-20230131;00:00-23:59(1111111)"));
    l.ignore.append("Q3", QStringLiteral("20230101-20230131;00:00-23:59(1111111)"));
    l.ignore.append("Q4", QStringLiteral("20230101x20230131;00:00-23:59(1111111)"));
    l.ignore.append("Q5", kFuture);
    l.ignore.append("Q6", kEnded);

    const auto f = l.check();
    struct Expected {
        FindingKind kind;
        int list;
        const char* plate;
        std::vector<int> rows;
        const char* detail;
    };
    const Expected expected[] = {
        {FindingKind::WhiteAndBlack, 1, "CD1", {0, 2}, "also on the black list"},
        {FindingKind::WhiteAndBlack, 2, "CD-1", {1}, "also on the white list"},
        {FindingKind::WhiteAndBlack, 1, "AB-1", {1, 3}, "also on the black list"},
        {FindingKind::WhiteAndBlack, 2, "AB1", {0, 2}, "also on the white list"},
        {FindingKind::PeriodEnded, 3, "Q1", {0}, "ended 2024-06-14"},
        {FindingKind::PeriodEnded, 3, "Q2", {1}, "ended 2023-01-31"},
        {FindingKind::PeriodEnded, 3, "Q3", {2}, "ended 2023-01-31"},
        {FindingKind::PeriodEnded, 3, "Q6", {5}, "ended 2024-06-14"},
        {FindingKind::Rejected, 3, "Q4", {3}, "validity \"20230101x20230131;00:00-23:59(1111111)\" cannot be read"},
    };
    ASSERT_EQ(f.size(), std::size(expected));
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].kind, expected[i].kind) << i;
        EXPECT_EQ(f[i].list, expected[i].list) << i;
        EXPECT_EQ(f[i].plate, QString::fromLatin1(expected[i].plate)) << i;
        EXPECT_EQ(f[i].rows, expected[i].rows) << i;
        EXPECT_EQ(f[i].detail, QString::fromLatin1(expected[i].detail)) << i;
    }
}

// The duplicate check compares the plate text exactly, so rows differing only in letter case or a
// blank are no duplicates, though they would fold together in the white-and-black check.
TEST(ListChecker, DuplicatesAreExactLikeDeleteDuplicates)
{
    Lists l;
    l.white.append("AB12", QString());
    l.white.append("ab12", QString());
    l.white.append("AB 12", QString());
    EXPECT_TRUE(l.check().empty());
}

// True only when the end date lies before today; an empty, unreadable (month 13) or dates-only
// text gives false.
TEST(ListChecker, PeriodEndedOnlyBeforeToday)
{
    EXPECT_TRUE(ListChecker::PeriodEnded(kEnded, kToday));
    EXPECT_FALSE(ListChecker::PeriodEnded(kEndsToday, kToday));
    EXPECT_FALSE(ListChecker::PeriodEnded(QString(), kToday));
    EXPECT_FALSE(ListChecker::PeriodEnded(u"20240101-20241340;00:00-23:59(1111111)", kToday));
    EXPECT_FALSE(ListChecker::PeriodEnded(u"20240101", kToday));
}

// Returns the count of rows removed, here A1 and A4; a row without validity stays.
TEST(ListChecker, DeleteEndedPeriodsRemovesOnlyThose)
{
    AccessListModel m(Kind::Plate);
    m.append("A1", kEnded);
    m.append("A2", kFuture);
    m.append("A3", QString());
    m.append("A4", kEnded);
    EXPECT_EQ(m.deleteEndedPeriods(kToday), 2);
    ASSERT_EQ(m.count(), 2);
    EXPECT_EQ(m.cell(0, 1), QStringLiteral("A2"));
    // Column 0 of A3 still reads 3 after the deletions: row numbers are not renumbered here.
    EXPECT_EQ(m.cell(1, 0), QStringLiteral("3"));
    AccessListModel w(Kind::Wiegand);
    w.append("A1", kEnded);
    // A Wiegand list's second column holds an id number, so nothing is removed from it.
    EXPECT_EQ(w.deleteEndedPeriods(kToday), 0);
}

}  // namespace
