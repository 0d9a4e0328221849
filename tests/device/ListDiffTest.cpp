// The PC's lists against a camera's: what a send would add, remove and change, by plate.

#include "device/ListDiff.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>
#include <random>
#include <span>

namespace {

// One row of the table: the PC's and the camera's lines, compared by the plate before the
// separator, with the counts expected and whether the two lists are identical.
struct DiffCase {
    const char* name;
    QChar separator;
    QStringList pc;
    QStringList camera;
    qsizetype added;
    qsizetype removed;
    qsizetype changed;
    // Identical means the same lines in the same order; "otherOrderOnly" and
    // "repeatedPlateCountsOnce" count nothing and still expect false.
    bool identical;
};

class ListDiffTable : public ::testing::TestWithParam<DiffCase>
{};

// Each row is compared twice: with entries asked for, there is one entry per counted plate;
// without them, the counts must stay the same and no entry is made.
TEST_P(ListDiffTable, CountsByPlate)
{
    const DiffCase& c = GetParam();
    const ListDifference d = CompareListLines(c.separator, c.pc, c.camera, true);
    EXPECT_EQ(d.added, c.added);
    EXPECT_EQ(d.removed, c.removed);
    EXPECT_EQ(d.changed, c.changed);
    EXPECT_EQ(d.identical, c.identical);
    EXPECT_EQ(static_cast<qsizetype>(d.changes.size()), c.added + c.removed + c.changed);
    // Without the entries the counts stay the same.
    const ListDifference counts = CompareListLines(c.separator, c.pc, c.camera, false);
    EXPECT_EQ(counts.added, c.added);
    EXPECT_EQ(counts.removed, c.removed);
    EXPECT_EQ(counts.changed, c.changed);
    EXPECT_TRUE(counts.changes.empty());
}

// Page 0's lines use '$' between plate and number, page 1's use ';', as the snapshot test below
// shows.
const QChar kSemi = u';';
const QChar kDollar = u'$';

// The plate is the text before the first separator. So "AB1" against "AB1;a;b" is a change, "ab1"
// against "AB1" is one added and one removed, and with ';' the "$5" stays part of the plate. The
// last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Cases, ListDiffTable,
    ::testing::Values(DiffCase{"bothEmpty", kSemi, {}, {}, 0, 0, 0, true},
        DiffCase{"identical", kSemi, {"AB1", "CD2;01.01.2024-31.12.2024;00:00-23:59"},
            {"AB1", "CD2;01.01.2024-31.12.2024;00:00-23:59"}, 0, 0, 0, true},
        DiffCase{"addedToEmptyCamera", kSemi, {"AB1", "CD2"}, {}, 2, 0, 0, false},
        DiffCase{"removedAll", kSemi, {}, {"AB1", "CD2", "EF3"}, 0, 3, 0, false},
        DiffCase{"validityChanged", kSemi, {"AB1;a;b", "CD2"}, {"AB1;a;c", "CD2"}, 0, 0, 1, false},
        DiffCase{"validityDropped", kSemi, {"AB1"}, {"AB1;a;b"}, 0, 0, 1, false},
        DiffCase{"wiegandNumberChanged", kDollar, {"AB1$12", "CD2$7"}, {"AB1$13", "CD2$7"}, 0, 0, 1, false},
        DiffCase{"eachWay", kDollar, {"NEW$1", "SAME$2", "CHG$3"}, {"SAME$2", "CHG$4", "OLD$5"}, 1, 1, 1, false},
        DiffCase{"otherOrderOnly", kSemi, {"AB1", "CD2"}, {"CD2", "AB1"}, 0, 0, 0, false},
        DiffCase{"repeatedPlateCountsOnce", kSemi, {"AB1", "AB1"}, {"AB1"}, 0, 0, 0, false},
        DiffCase{"plateTwiceOnPcNoneOnCamera", kSemi, {"AB1", "CD2", "AB1;a;b"}, {"CD2"}, 1, 0, 0, false},
        DiffCase{"plateTwiceOnPcEmptyCamera", kDollar, {"AB1$1", "AB1$2"}, {}, 1, 0, 0, false},
        DiffCase{"caseMatters", kSemi, {"ab1"}, {"AB1"}, 1, 1, 0, false},
        DiffCase{"otherSeparatorIsPartOfPlate", kSemi, {"AB1$5"}, {"AB1$6"}, 1, 1, 0, false}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

// Entries follow the PC's order for added and changed plates, so NEW, CHG and NEW2 come first and
// the unchanged SAME is skipped; removed plates follow after, in the camera's order.
TEST(ListDiff, EntriesSayWhatChangesInListOrder)
{
    const ListDifference d = CompareListLines(
        u'$', {"NEW$1", "SAME$2", "CHG$3", "NEW2"}, {"OLD2$9", "SAME$2", "CHG$4", "OLD$5", "OLD2$8"}, true);
    ASSERT_EQ(d.changes.size(), 5u);
    EXPECT_EQ(d.changes[0].kind, ListChange::Kind::Added);
    EXPECT_EQ(d.changes[0].plate, "NEW");
    EXPECT_EQ(d.changes[0].after, "1");
    EXPECT_EQ(d.changes[1].kind, ListChange::Kind::Changed);
    EXPECT_EQ(d.changes[1].plate, "CHG");
    EXPECT_EQ(d.changes[1].before, "4");
    EXPECT_EQ(d.changes[1].after, "3");
    EXPECT_EQ(d.changes[2].plate, "NEW2");
    // NEW2 has no separator, so its after compares equal to an empty string.
    EXPECT_EQ(d.changes[2].after, "");
    // Removed in the camera's order, a repeated plate once, with its first line.
    EXPECT_EQ(d.changes[3].kind, ListChange::Kind::Removed);
    // OLD2 appears twice on the camera and is removed once, with "9" from its first line and not
    // "8" from the later one.
    EXPECT_EQ(d.changes[3].plate, "OLD2");
    EXPECT_EQ(d.changes[3].before, "9");
    EXPECT_EQ(d.changes[4].plate, "OLD");
    EXPECT_EQ(ChangeKindName(d.changes[4].kind), "removed");
}

// SnapshotLines joins each entry's two fields with its page's separator. Changing only the period
// on page 1 counts as a change, and ZZ9 on the camera's page 3, where the PC's page is empty,
// counts as removed.
TEST(ListDiff, DeviceListsUseEachPagesSeparator)
{
    DeviceListSnapshot lists;
    ListEntry e;
    e.first = QStringLiteral("AB1");
    e.second = QStringLiteral("42");
    lists[0].push_back(e);
    e.second = QStringLiteral("01.01.2024-31.12.2024;00:00-23:59");
    lists[1].push_back(e);
    const DeviceLines pc = SnapshotLines(lists);
    EXPECT_EQ(pc[0], QStringList{"AB1$42"});
    DeviceLines camera = pc;
    // The same lines on every page make the whole device identical.
    EXPECT_TRUE(IsIdentical(CompareDeviceLines(pc, camera)));
    camera[1] = QStringList{"AB1;01.01.2024-31.12.2025;00:00-23:59"};
    camera[3] = QStringList{"ZZ9"};
    const DeviceDifference d = CompareDeviceLines(pc, camera);
    EXPECT_FALSE(IsIdentical(d));
    EXPECT_TRUE(d[0].identical);
    EXPECT_EQ(d[1].changed, 1);
    EXPECT_TRUE(d[2].identical);
    EXPECT_EQ(d[3].removed, 1);
}

// The comparison written out plainly (each side's first line per plate, in that side's order), to
// hold the fast one to: the in-step shortcut, the shared PC index and the in-order guess must not
// change a count or an entry.
ListDifference plainCompare(QChar separator, const QStringList& pc, const QStringList& camera)
{
    // A plate with the text after its first separator; second stays null when the line has no
    // separator.
    struct Plate {
        QString plate;
        QString second;
    };
    // Each plate is kept once, from its first line, in the order its side holds the lines.
    const auto firstLines = [separator](const QStringList& lines) {
        std::vector<Plate> out;
        QSet<QString> seen;
        for (const QString& line : lines) {
            const qsizetype at = line.indexOf(separator);
            // "AB1;a;b" splits into plate "AB1" and second "a;b"; "P42" becomes plate "P42" with a
            // null second.
            Plate p{at < 0 ? line : line.first(at), at < 0 ? QString() : line.sliced(at + 1)};
            if (!seen.contains(p.plate)) {
                seen.insert(p.plate);
                out.push_back(p);
            }
        }
        return out;
    };
    const std::vector<Plate> pcPlates = firstLines(pc);
    const std::vector<Plate> cameraPlates = firstLines(camera);
    const auto findIn = [](const std::vector<Plate>& plates, const QString& plate) {
        return std::find_if(plates.begin(), plates.end(), [&](const Plate& p) { return p.plate == plate; });
    };
    ListDifference d;
    // This is true only for equal lists, line for line, with order and repeats included.
    d.identical = pc == camera;
    // The first pass, in the PC's order, makes the added and changed entries; a plate held with
    // the same second field makes none.
    for (const Plate& p : pcPlates) {
        const auto held = findIn(cameraPlates, p.plate);
        if (held == cameraPlates.end()) {
            ++d.added;
            // An added entry has no before, and a removed one below has no after.
            d.changes.push_back({ListChange::Kind::Added, p.plate, {}, p.second});
        } else if (held->second != p.second) {
            ++d.changed;
            d.changes.push_back({ListChange::Kind::Changed, p.plate, held->second, p.second});
        }
    }
    // The second pass, in the camera's order, makes the removed entries, so they always follow
    // every added and changed one.
    for (const Plate& p : cameraPlates)
        if (findIn(pcPlates, p.plate) == pcPlates.end()) {
            ++d.removed;
            d.changes.push_back({ListChange::Kind::Removed, p.plate, p.second, {}});
        }
    return d;
}

// Two differences agree when their counts, their identical flags and every entry in order agree,
// nullness of before and after included.
void expectSameDifference(const ListDifference& got, const ListDifference& want, const std::string& name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(got.added, want.added);
    EXPECT_EQ(got.removed, want.removed);
    EXPECT_EQ(got.changed, want.changed);
    EXPECT_EQ(got.identical, want.identical);
    // ASSERT stops here on a size mismatch, so the loop below never indexes past either vector.
    ASSERT_EQ(got.changes.size(), want.changes.size());
    for (size_t i = 0; i < got.changes.size(); ++i) {
        EXPECT_EQ(got.changes[i].kind, want.changes[i].kind) << i;
        EXPECT_EQ(got.changes[i].plate, want.changes[i].plate) << i;
        // A missing second field stays missing (null), as the entries shown and printed rely on.
        EXPECT_EQ(got.changes[i].before.isNull(), want.changes[i].before.isNull()) << i;
        EXPECT_EQ(got.changes[i].before, want.changes[i].before) << i;
        EXPECT_EQ(got.changes[i].after.isNull(), want.changes[i].after.isNull()) << i;
        EXPECT_EQ(got.changes[i].after, want.changes[i].after) << i;
    }
}

TEST(ListDiff, SharedPcIndexAgreesWithThePlainComparisonForEveryKindOfCamera)
{
    // The PC's list, mostly distinct plates, with a repeated one and lines without a second field.
    QStringList pc;
    // Every seventh line has no second field (P0, P7, ...), and the others read like "P1;v1".
    for (int i = 0; i < 400; ++i)
        pc.append(i % 7 == 0 ? QStringLiteral("P%1").arg(i) : QStringLiteral("P%1;v%2").arg(i).arg(i % 5));
    // "P10;again" at 250 repeats P10, whose first line is "P10;v0". The later insert at 300 makes
    // "P399;early" the first line for P399, ahead of the plain "P399" at the end.
    pc.insert(250, QStringLiteral("P10;again"));
    pc.insert(300, QStringLiteral("P399;early"));
    // Each camera is a copy of the PC's list with one edit applied.
    const auto edited = [&pc](const std::function<void(QStringList&)>& edit) {
        QStringList lines = pc;
        edit(lines);
        return lines;
    };
    const std::vector<std::pair<std::string, QStringList>> cameras{
        {"inStep", pc},
        {"empty", {}},
        {"reversed", edited([](QStringList& l) { std::reverse(l.begin(), l.end()); })},
        {"rotated", edited([](QStringList& l) { std::rotate(l.begin(), l.begin() + 123, l.end()); })},
        {"lastLineChanged", edited([](QStringList& l) { l.last() += QStringLiteral("x"); })},
        {"lastLineGone", edited([](QStringList& l) { l.removeLast(); })},
        {"firstLineChanged", edited([](QStringList& l) { l.first() = QStringLiteral("P0;new"); })},
        {"plateTwiceOnCamera", edited([](QStringList& l) { l.insert(20, QStringLiteral("P200;other")); })},
        {"plateTwiceOnCameraSecondDiffers", edited([](QStringList& l) { l.append(QStringLiteral("P5;later")); })},
        {"onlyCameraPlateTwice", edited([](QStringList& l) {
             // OLD only exists on the camera, twice, so it is removed once, with "1" from the line
             // inserted first.
             l.insert(3, QStringLiteral("OLD;1"));
             l.append(QStringLiteral("OLD;2"));
         })},
        {"repeatedPcPlateMissing", edited([](QStringList& l) { l.removeAll(QStringLiteral("P10;v0")); })},
        {"everyFiftiethMissingChangedOrExtra", edited([](QStringList& l) {
             QStringList out;
             for (qsizetype i = 0; i < l.size(); ++i) {
                 if (i % 50 == 7)
                     continue;
                 out.append(i % 50 == 3 ? l[i] + QStringLiteral("9") : l[i]);
                 if (i % 50 == 11)
                     out.append(QStringLiteral("X%1").arg(i));
             }
             l = out;
         })},
        // Runs of lines the camera lacks, shorter and longer than the comparison looks ahead,
        // one just before the PC's repeated plate and one at the very end.
        {"runsMissing", edited([](QStringList& l) {
             // The removals run from high positions to low so each position still names a line of
             // the PC's list. They take the last five lines (397 to 401 of 402), the line just
             // before "P10;again", three lines at 60 and two at 30.
             l.remove(397, 5);
             l.remove(249, 1);
             l.remove(60, 3);
             l.remove(30, 2);
         })},
        {"separatorDropped", edited([](QStringList& l) { l[42] = QStringLiteral("P42"); })},
        {"emptyLine", edited([](QStringList& l) { l.insert(9, QString()); })},
    };
    // One index for every camera, as an audit shares it.
    const PcListIndex index(u';', pc);
    // Each camera goes through one index built once, and also through a comparison that builds its
    // own; both must give exactly what the plain comparison gives.
    for (const auto& [name, camera] : cameras) {
        const ListDifference want = plainCompare(u';', pc, camera);
        expectSameDifference(CompareListLines(index, camera, true), want, name + " shared");
        expectSameDifference(CompareListLines(u';', pc, camera, true), want, name + " own");
        // Counts alone, through the shared index, must match the plain comparison too.
        const ListDifference counts = CompareListLines(index, camera, false);
        EXPECT_EQ(counts.added, want.added) << name;
        EXPECT_EQ(counts.removed, want.removed) << name;
        EXPECT_EQ(counts.changed, want.changed) << name;
        EXPECT_EQ(counts.identical, want.identical) << name;
    }
    // The PC's side holds the other way round too: the camera's list as the PC's.
    for (const auto& [name, camera] : cameras)
        expectSameDifference(
            CompareListLines(u';', camera, pc, true), plainCompare(u';', camera, pc), name + " swapped");
}

// Page 2 is empty on the PC, so "NEW" there counts as removed. Page 0 only moves AB1 and CD2,
// which counts nothing, and changes EF3 from 3 to 4.
TEST(ListDiff, SharedDeviceIndexGivesWhatEachCameraAloneGives)
{
    DeviceLines pc;
    pc[0] = QStringList{"AB1$1", "CD2$2", "EF3$3"};
    pc[1] = QStringList{"AB1;a", "CD2"};
    pc[3] = QStringList{"ZZ9"};
    DeviceLines changed = pc;
    changed[0] = QStringList{"CD2$2", "AB1$1", "EF3$4"};
    changed[2] = QStringList{"NEW"};
    const PcDeviceIndex index(pc);
    for (const DeviceLines& camera : {pc, changed}) {
        const DeviceDifference shared = CompareDeviceLines(index, camera, true);
        const DeviceDifference own = CompareDeviceLines(pc, camera, true);
        // Each page's result from the shared index is held to the page compared on its own.
        for (size_t p = 0; p < shared.size(); ++p)
            expectSameDifference(shared[p], own[p], "page " + std::to_string(p));
    }
    // Called without the third argument, as in the counts-only use.
    EXPECT_TRUE(IsIdentical(CompareDeviceLines(index, pc)));
    const DeviceDifference d = CompareDeviceLines(index, changed);
    EXPECT_EQ(d[0].changed, 1);
    EXPECT_EQ(d[2].removed, 1);
    EXPECT_TRUE(d[3].identical);
}

// Each entry's plate and second field are kept as QString; the rows mix short and long strings, a
// repeated plate, a null and an empty second field, and characters beyond Latin-1.
TEST(ListDiff, IndexFromEntriesHoldsTheLinesASendWrites)
{
    // Plates and second columns kept inside the entry and on the heap, shared and not, beyond
    // Latin-1, empty and missing: each page's index holds exactly the lines a send writes.
    DeviceListSnapshot lists;
    // The period holds a ';' itself, so on a ';' page only the first one separates plate from
    // second.
    const QString longPeriod = QStringLiteral("01.01.2024-31.12.2024;00:00-23:59");
    const std::vector<std::pair<QString, QString>> rows{{"AB1", "42"}, {"CD2", longPeriod}, {"EF3", QString()},
        {"GH4", ""}, {QStringLiteral("\u0150Z5"), longPeriod}, {"AB1", "7"}, {"LONGPLATE0123", "x"},
        {"IJ6", QStringLiteral("\u20ac;b")}};
    // Every page gets all the rows, so each separator meets the same data.
    for (size_t p = 0; p < lists.size(); ++p)
        for (const auto& [first, second] : rows) {
            ListEntry e;
            e.first = first;
            e.second = second;
            lists[p].push_back(e);
        }
    const DeviceLines lines = SnapshotLines(lists);
    // One index is built straight from the entries and one from the lines SnapshotLines wrote;
    // page by page they must read alike.
    const PcDeviceIndex fromEntries(lists);
    const PcDeviceIndex fromLines(lines);
    for (size_t p = 0; p < lists.size(); ++p) {
        SCOPED_TRACE(p);
        const PcListIndex& got = fromEntries.lists[p];
        const PcListIndex& want = fromLines.lists[p];
        // One position per line, repeated plates included, so the index has exactly as many
        // positions as the page has lines.
        ASSERT_EQ(got.size(), lines[p].size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got.line(i).toString(), lines[p][i]) << i;
            EXPECT_EQ(got.plate(i).toString(), want.plate(i).toString()) << i;
            EXPECT_EQ(got.second(i).isNull(), want.second(i).isNull()) << i;
            EXPECT_EQ(got.second(i).toString(), want.second(i).toString()) << i;
            EXPECT_EQ(got.isFirst(i), want.isFirst(i)) << i;
            // find gives the same position for a plate in both indexes.
            EXPECT_EQ(got.find(got.plate(i)), want.find(want.plate(i))) << i;
        }
        // A plate on no line is reported as -1.
        EXPECT_EQ(got.find(u"NONE"), -1);
    }
    EXPECT_EQ(fromEntries.lists[0].line(0), QStringLiteral("AB1$42"));
    EXPECT_EQ(fromEntries.lists[1].second(1), longPeriod);
    // Row 5 repeats AB1 from row 0, so it is not the first line for its plate.
    EXPECT_FALSE(fromEntries.lists[1].isFirst(5));
    EXPECT_TRUE(IsIdentical(CompareDeviceLines(fromEntries, lines)));
}

// The first page ends each line with CRLF; the second mixes a lone CR, a lone LF, an empty line
// and no final break; the third is empty; the last has an empty first line and two trailing
// breaks.
TEST(ListDiff, CameraTextsCompareAsTheirLines)
{
    // Each page a file as a camera may send it: other line ends, empty lines, no break at the end.
    const std::array<QString, kDevicePageCount> files{QStringLiteral("AB1$42\r\nCD2$7\r\n"),
        QStringLiteral("AB1;a;b\rCD2\n\nEF3;x;y"), QStringLiteral(""), QStringLiteral("\r\nZZ9\r\n\r\n")};
    DeviceLines pc;
    pc[0] = QStringList{"AB1$42", "CD2$8"};
    pc[1] = QStringList{"AB1;a;b", "CD2", "EF3;x;z", "GH4"};
    pc[2] = QStringList{"NEW"};
    // A final break ends a line without adding an empty one, so the camera's last page splits into
    // "", "ZZ9", "" and matches these three lines exactly.
    pc[3] = QStringList{"", "ZZ9", ""};
    const PcDeviceIndex index(pc);
    CameraListTexts texts;
    DeviceLines split;
    for (size_t p = 0; p < files.size(); ++p) {
        // CameraListText splits the text into views whose lines must read exactly what SplitLines
        // gives for the same file.
        texts[p] = CameraListText(files[p]);
        split[p] = DeviceFormat::SplitLines(files[p]);
        ASSERT_EQ(texts[p].lines.size(), static_cast<size_t>(split[p].size())) << p;
        for (size_t i = 0; i < texts[p].lines.size(); ++i)
            EXPECT_EQ(texts[p].lines[i].toString(), split[p][static_cast<qsizetype>(i)]) << p << " " << i;
    }
    // Moved, the lines still read the text they were made from.
    CameraListTexts moved = std::move(texts);
    // Through the PC's index, the moved texts must give what the split lines give compared
    // directly.
    const DeviceDifference got = CompareDeviceLines(index, moved, true);
    const DeviceDifference want = CompareDeviceLines(pc, split, true);
    for (size_t p = 0; p < got.size(); ++p)
        expectSameDifference(got[p], want[p], "page " + std::to_string(p));
    // Page 0 changes CD2 from 8 to 7; page 1 changes EF3 and lacks GH4; page 2 lacks "NEW".
    EXPECT_EQ(got[0].changed, 1);
    EXPECT_EQ(got[1].changed, 1);
    EXPECT_EQ(got[1].added, 1);
    EXPECT_EQ(got[2].added, 1);
    EXPECT_TRUE(got[3].identical);
}

}  // namespace

namespace {

// A camera's text compared as it arrived (stretches held as the PC holds them compared as whole
// texts) gives what its lines compared one by one give, and what the plain comparison gives.
void expectTextComparesAsLines(
    const PcListIndex& index, QChar separator, const QStringList& pc, const QString& text, const std::string& name)
{
    // Three routes must agree: the whole text, its lines as a span of views, and the plain
    // comparison of the split lines.
    const CameraListText camera(text);
    const QStringList lines = DeviceFormat::SplitLines(text);
    // The span overload compares the views one by one, with no whole-text stretches.
    const ListDifference byLine = CompareListLines(index, std::span<const QStringView>(camera.lines), true);
    expectSameDifference(CompareListLines(index, camera, true), byLine, name + " as text");
    expectSameDifference(byLine, plainCompare(separator, pc, lines), name + " by line");
    // Counts alone from the text must match the counts found line by line.
    const ListDifference counts = CompareListLines(index, camera, false);
    EXPECT_EQ(counts.added, byLine.added) << name;
    EXPECT_EQ(counts.removed, byLine.removed) << name;
    EXPECT_EQ(counts.changed, byLine.changed) << name;
    EXPECT_EQ(counts.identical, byLine.identical) << name;
}

// Every line, the last included, is followed by end, so the text ends with a break; chopped(2) in
// the cases removes the final CRLF.
QString joined(const QStringList& lines, const QString& end = QStringLiteral("\r\n"))
{
    QString text;
    for (const QString& line : lines)
        text += line + end;
    return text;
}

TEST(ListDiff, CameraTextGivesWhatItsLinesGiveInEveryCase)
{
    // Every fourth line has no second field (P0, P4, ...), and the others read like "P1;v1".
    QStringList pc;
    for (int i = 0; i < 300; ++i)
        pc.append(i % 4 == 0 ? QStringLiteral("P%1").arg(i) : QStringLiteral("P%1;v%2").arg(i).arg(i % 3));
    // A plate twice on the PC, inside what would otherwise be one stretch.
    pc.insert(150, QStringLiteral("P20;again"));
    // P21's own line is already "P21;v0", so this inserts an exact repeat of a whole line.
    pc.insert(151, QStringLiteral("P21;v0"));
    const auto edited = [&pc](const std::function<void(QStringList&)>& edit) {
        QStringList lines = pc;
        edit(lines);
        return lines;
    };
    const std::vector<std::pair<std::string, QString>> cases{
        {"inStep", joined(pc)},
        {"inStepLfOnly", joined(pc, QStringLiteral("\n"))},
        {"inStepCrOnly", joined(pc, QStringLiteral("\r"))},
        {"inStepNoBreakAtTheEnd", joined(pc).chopped(2)},
        {"lfFromHalfwayOn", joined(pc.mid(0, 100)) + joined(pc.mid(100), QStringLiteral("\n"))},
        {"oneLineEndsWithLf", joined(pc).replace(QStringLiteral("P50\r\n"), QStringLiteral("P50\n"))},
        {"crThenCrLf", joined(pc).replace(QStringLiteral("P60\r\n"), QStringLiteral("P60\r\r\n"))},
        {"emptyLines", joined(edited([](QStringList& l) {
             l.insert(10, QString());
             l.insert(200, QString());
         }))},
        {"empty", QString()},
        {"onlyBreaks", QStringLiteral("\r\n\r\n")},
        {"pcTwiceOver", joined(pc) + joined(pc)},
        {"pcTwiceOverSecondChanged", joined(pc) + joined(pc).replace(QStringLiteral(";v1"), QStringLiteral(";v2"))},
        {"repeatedPlateFirstLineMissing", joined(edited([](QStringList& l) { l.removeAt(20); }))},
        {"repeatedPlateSecondLineOnly", joined(edited([](QStringList& l) {
             l.removeAt(20);
             l.removeAt(149);
         }))},
        {"reordered", joined(edited([](QStringList& l) { std::rotate(l.begin(), l.begin() + 77, l.end()); }))},
        {"swappedNeighbours", joined(edited([](QStringList& l) { l.swapItemsAt(30, 31); }))},
        {"caseOfAPlate", joined(edited([](QStringList& l) { l[40] = l[40].toLower(); }))},
        {"onlySecondColumnChanged", joined(edited([](QStringList& l) { l[41] = QStringLiteral("P41;v9"); }))},
        {"secondColumnAdded", joined(edited([](QStringList& l) { l[44] += QStringLiteral(";new"); }))},
        {"secondColumnLonger", joined(edited([](QStringList& l) { l[45] += QStringLiteral("x"); }))},
        {"lineCutShort", joined(edited([](QStringList& l) { l[46].chop(1); }))},
        {"plateRunsIntoTheNextLine", joined(pc).replace(QStringLiteral("P47;v2\r\nP48"), QStringLiteral("P47;v2P48"))},
        {"missingAndExtra", joined(edited([](QStringList& l) {
             // Edited from the back so each position still names a PC line. OLD;2, inserted at 5,
             // ends up ahead of OLD;1, so OLD is removed once with "2". The first line, P0, also
             // goes.
             l.removeAt(290);
             l.insert(100, QStringLiteral("OLD;1"));
             l.insert(5, QStringLiteral("OLD;2"));
             l.removeAt(0);
         }))},
        {"lastLineChanged", joined(edited([](QStringList& l) { l.last() += QStringLiteral("x"); }))},
        {"lastLineGone", joined(edited([](QStringList& l) { l.removeLast(); }))},
        {"extraAtTheEndNoBreak", joined(pc) + QStringLiteral("NEW;1")},
    };
    // Built once and shared by every case below.
    const PcListIndex index(u';', pc);
    for (const auto& [name, text] : cases)
        expectTextComparesAsLines(index, u';', pc, text, name);
    // PC lines that hold line breaks of their own never match a camera's lines, stretches or not.
    const QStringList broken{QStringLiteral("AB1"), QStringLiteral("CD2\r\nEF3"), QStringLiteral("GH4\n"),
        QStringLiteral("IJ5\r"), QStringLiteral("KL6")};
    // Each of these PC lines holds a break of its own, which splitting a camera's text can never
    // give back.
    const PcListIndex brokenIndex(u';', broken);
    for (const QString& text : {joined(broken), QStringLiteral("AB1\r\nCD2\r\nEF3\r\nGH4\r\n\r\nIJ5\r\r\nKL6\r\n"),
             QStringLiteral("AB1\r\nKL6\r\n")})
        expectTextComparesAsLines(brokenIndex, u';', broken, text, "lineBreaksInPcLines");
    // Empty PC lists, made both ways.
    for (const QString& text : {QString(), QStringLiteral("AB1\r\n")}) {
        // An index made by default and one made from an empty list must both behave as an empty PC
        // list.
        expectTextComparesAsLines(PcListIndex(), u';', {}, text, "defaultIndex");
        expectTextComparesAsLines(PcListIndex(u';', QStringList()), u';', {}, text, "emptyIndex");
    }
}

TEST(ListDiff, CameraTextGivesWhatItsLinesGiveForGeneratedLists)
{
    // Fixed seed: a failure is found again. Few plates, so plates repeat on both sides; the
    // camera's text is the PC's lines edited as a technician or a reset would, with line ends of
    // every kind here and there.
    std::mt19937 random(27);
    // Gives a number from 0 to n-1.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Plates K0 to K59, so repeats are common; about two lines in three get a second field "$0" to
    // "$3".
    const auto someLine = [&]() {
        QString line = QStringLiteral("K%1").arg(pick(60));
        if (pick(3) != 0)
            line += QStringLiteral("$%1").arg(pick(4));
        return line;
    };
    for (int round = 0; round < 400; ++round) {
        QStringList pc;
        // Sizes run from 0 to 119, so empty lists occur.
        const int size = pick(120);
        for (int i = 0; i < size; ++i)
            pc.append(someLine());
        QStringList camera = pc;
        // A quarter of the rounds keep the camera's list unedited; the others make between 1 and 8
        // edits.
        const int edits = pick(4) == 0 ? 0 : 1 + pick(8);
        for (int e = 0; e < edits; ++e) {
            // The position is 0 on an empty list, where only an insert or an append can act.
            const auto at = static_cast<qsizetype>(camera.isEmpty() ? 0 : pick(static_cast<int>(camera.size())));
            // The edits insert a new line, remove one, append "9", swap with the next line, lower
            // the case, repeat a random line, or append an empty line.
            switch (pick(7)) {
            case 0: camera.insert(at, someLine()); break;
            case 1:
                if (!camera.isEmpty())
                    camera.removeAt(at);
                break;
            case 2:
                if (!camera.isEmpty())
                    camera[at] += QStringLiteral("9");
                break;
            case 3:
                if (camera.size() > 1)
                    camera.swapItemsAt(at, (at + 1) % camera.size());
                break;
            case 4:
                if (!camera.isEmpty())
                    camera[at] = camera[at].toLower();
                break;
            case 5:
                if (!camera.isEmpty())
                    camera.insert(at, camera[pick(static_cast<int>(camera.size()))]);
                break;
            default: camera.append(QString()); break;
            }
        }
        QString text;
        for (const QString& line : std::as_const(camera)) {
            // One line in twenty ends with a lone LF, one in twenty with a lone CR, and the rest
            // with CRLF.
            const int end = pick(20);
            text += line + (end == 0 ? QStringLiteral("\n") : end == 1 ? QStringLiteral("\r") : QStringLiteral("\r\n"));
        }
        // A quarter of the time the final break goes: two characters after CRLF, otherwise one.
        if (pick(4) == 0 && !text.isEmpty())
            text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
        // These lists use '$' as the separator, unlike the ';' of the cases above.
        expectTextComparesAsLines(PcListIndex(u'$', pc), u'$', pc, text, "round " + std::to_string(round));
        // HasFailure covers any failure so far, so the loop stops at the first failing round and
        // the trace names just that round.
        if (HasFailure())
            break;
    }
}

}  // namespace
