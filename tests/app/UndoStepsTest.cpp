// Every undoable change goes back to the exact previous rows and forward again.
#include "app/UndoSteps.h"

#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Kind = AccessListModel::Kind;

// Flattens each entry to its caption text joined to the first cell by '|', plus the second cell.
// Comparing these vectors therefore catches changes to either cell and to the caption.
std::vector<std::pair<QString, QString>> rowsOf(const AccessListModel& m)
{
    std::vector<std::pair<QString, QString>> out;
    for (const ListEntry& e : m.entries())
        out.emplace_back(e.captionText() + u'|' + e.first.toString(), e.second.toString());
    return out;
}

// Six plates: "ab12cd" twice plus "AB12CD", which differ only by case, one plate with spaces, and
// one very long plate. Rows 1 and 4 are selected, so every step in the table below has something
// to change.
void fill(AccessListModel& m)
{
    const char* plates[] = {"ab12cd", "XY 99 Z", "AB12CD", "ab12cd", "Q1", "LONGPLATEWITHMORETHANTHIRTYTWOCHARS1"};
    for (const char* p : plates)
        m.append(QString::fromLatin1(p), QStringLiteral("x"));
    m.setSelected(1, true);
    m.setSelected(4, true);
}

// The name feeds SCOPED_TRACE. The change edits the model itself and returns the command holding
// what it needs to go back.
struct StepCase {
    const char* name;
    std::function<QUndoCommand*(AccessListModel&)> change;
};

TEST(UndoStepsTest, EveryStepUndoesAndRedoesExactly)
{
    // Each lambda changes the model first and hands what was kept (taken rows, old cells, old
    // order) to the command. QUndoStack::push then runs the command's redo() once, so the state
    // after the push must still be the changed one.
    const StepCase cases[] = {
        {"delete selection", [](AccessListModel& m) { return new UndoSteps::Rows("d", m, m.takeSelected()); }},
        {"delete duplicates", [](AccessListModel& m) { return new UndoSteps::Rows("d", m, m.takeDuplicates()); }},
        {"delete all", [](AccessListModel& m) { return UndoSteps::ReplaceRows("d", m, ListRows()); }},
        {"remove spaces", [](AccessListModel& m) { return new UndoSteps::Spaces("s", m, m.removeSpacesKeep()); }},
        {"insert spaces", [](AccessListModel& m) { return new UndoSteps::Spaces("s", m, m.insertSpacesKeep()); }},
        {"upper case", [](AccessListModel& m) { return new UndoSteps::Cells("u", m, m.upperCaseKeep()); }},
        {"sort", [](AccessListModel& m) { return new UndoSteps::Sort("s", m, m.columnClickedKeep(1)); }},
        {"add", [](AccessListModel& m) { return new UndoSteps::Rows("a", m, m.append("NEW", "1")); }},
        {"replace (open, import)",
            [](AccessListModel& m) {
                ListRows rows(1);
                rows[0].first = QStringLiteral("ONLY");
                return UndoSteps::ReplaceRows("o", m, std::move(rows));
            }},
    };
    // Each case starts from a freshly filled model, so no case depends on an earlier one.
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        AccessListModel m(Kind::Plate);
        fill(m);
        const auto before = rowsOf(m);
        QUndoStack stack;
        stack.push(c.change(m));
        const auto after = rowsOf(m);
        // Guards against a case that changes nothing and so would pass the undo checks trivially.
        EXPECT_NE(after, before);
        stack.undo();
        EXPECT_EQ(rowsOf(m), before);
        stack.redo();
        EXPECT_EQ(rowsOf(m), after);
        // A second undo after a redo shows that a step can be undone more than once, not just
        // right after it was made.
        stack.undo();
        EXPECT_EQ(rowsOf(m), before);
    }
}

// The four ReplaceRows commands are children of one parent command. Undoing the parent undoes
// every child, and the whole receive takes a single place on the stack.
TEST(UndoStepsTest, OneStepOverFourListsRestoresAllOfThem)
{
    AccessListModel lists[4] = {AccessListModel(Kind::Wiegand), AccessListModel(Kind::Plate),
        AccessListModel(Kind::Plate), AccessListModel(Kind::Plate)};
    std::vector<std::vector<std::pair<QString, QString>>> before;
    for (auto& l : lists) {
        fill(l);
        before.push_back(rowsOf(l));
    }
    QUndoStack stack;
    auto* receive = new QUndoCommand(QStringLiteral("Receive from cam"));
    for (auto& l : lists) {
        ListRows rows(2);
        rows[0].first = QStringLiteral("R1");
        rows[1].first = QStringLiteral("R2");
        // With a parent given, the child belongs to the parent, so the returned pointer is not
        // kept.
        UndoSteps::ReplaceRows(QString(), l, std::move(rows), receive);
    }
    stack.push(receive);
    stack.undo();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rowsOf(lists[i]), before[size_t(i)]);
    EXPECT_FALSE(stack.canUndo());
}

// Five different kinds of step on one model: undoing all of them must get back to the start, and
// redoing all of them must get back to the end.
TEST(UndoStepsTest, StepsInSequenceUndoInReverse)
{
    AccessListModel m(Kind::Plate);
    fill(m);
    const auto start = rowsOf(m);
    QUndoStack stack;
    stack.push(new UndoSteps::Spaces("s", m, m.insertSpacesKeep()));
    stack.push(new UndoSteps::Sort("s", m, m.columnClickedKeep(1)));
    stack.push(new UndoSteps::Rows("d", m, m.takeDuplicates()));
    stack.push(new UndoSteps::Spaces("s", m, m.removeSpacesKeep()));
    stack.push(new UndoSteps::Cells("u", m, m.upperCaseKeep()));
    const auto end = rowsOf(m);
    while (stack.canUndo())
        stack.undo();
    EXPECT_EQ(rowsOf(m), start);
    while (stack.canRedo())
        stack.redo();
    EXPECT_EQ(rowsOf(m), end);
}

// The snapshot keeps its six rows, with the spaces still in "XY 99 Z", even after the model drops
// spaces and gains a row.
TEST(UndoStepsTest, ASharedSnapshotKeepsItsRows)
{
    AccessListModel m(Kind::Plate);
    fill(m);
    const auto snapshot = m.shareRows();
    const auto before = rowsOf(m);
    m.removeSpaces();
    m.append("X", "");
    EXPECT_EQ(snapshot->size(), before.size());
    EXPECT_EQ((*snapshot)[1].first, QStringLiteral("XY 99 Z"));
}

}  // namespace
