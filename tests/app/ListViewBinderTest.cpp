// A list view and its model kept in step: what the view shows after range selections and
// whole-list changes, and that such changes repaint the whole viewport in one go.
#include "app/ListViewBinder.h"
#include "app/ListView.h"
#include "app/ShownListModel.h"
#include "lists/AccessListModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the rectangles of the paint events a widget receives.
class PaintRecorder : public QObject
{
public:
    std::vector<QRect> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

class ListViewBinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kRows; ++i)
            model.append(QStringLiteral("P%1").arg(i), QString());
        view = std::make_unique<ListView>();
        view->setUniformRowHeights(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        binder = new ListViewBinder(view.get(), &model, false);
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->viewport()->installEventFilter(&recorder);
    }

    // Lets pending layouts and repaints happen; returns the paints they made.
    std::vector<QRect> settle()
    {
        recorder.painted.clear();
        QApplication::processEvents();
        QApplication::processEvents();
        return recorder.painted;
    }

    bool viewportRepaintedWhole(const std::vector<QRect>& painted) const
    {
        for (const QRect& r : painted)
            if (r.contains(view->viewport()->rect()))
                return true;
        return false;
    }

    // The model's flag, the view's selection and the row's background colour agree on each row.
    void expectShownSelection(const std::vector<bool>& expected)
    {
        ASSERT_EQ(int(expected.size()), model.count());
        int selected = 0;
        for (int r = 0; r < model.count(); ++r) {
            const bool want = expected[size_t(r)];
            selected += want ? 1 : 0;
            ASSERT_EQ(model.isSelected(r), want) << "row " << r;
            ASSERT_EQ(view->selectionModel()->isRowSelected(r, QModelIndex()), want) << "row " << r;
            ASSERT_EQ(model.data(model.index(r, 1), Qt::BackgroundRole).isValid(), want) << "row " << r;
        }
        EXPECT_EQ(model.selectedCount(), selected);
    }

    static constexpr int kRows = 2000;
    ShownListModel model{AccessListModel::Kind::Plate};
    std::unique_ptr<ListView> view;
    ListViewBinder* binder = nullptr;
    PaintRecorder recorder;
};

TEST_F(ListViewBinderTest, ShiftEndSelectsEveryRowFromTheCurrentOneAndShowsIt)
{
    view->setFocus();
    view->selectionModel()->setCurrentIndex(
        model.index(10, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ShiftModifier);
    settle();
    std::vector<bool> expected(kRows, false);
    for (int r = 10; r < kRows; ++r)
        expected[size_t(r)] = true;
    expectShownSelection(expected);

    // Shrinking the range again deselects the rows it leaves, in the model too.
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
    settle();
    std::fill(expected.begin(), expected.end(), false);
    for (int r = 0; r <= 10; ++r)
        expected[size_t(r)] = true;
    expectShownSelection(expected);
}

TEST_F(ListViewBinderTest, ShiftClickSelectsTheRowsBetweenInAnyColumn)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(3, 2)).center());
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(model.index(8, 0)).center());
    settle();
    std::vector<bool> expected(kRows, false);
    for (int r = 3; r <= 8; ++r)
        expected[size_t(r)] = true;
    expectShownSelection(expected);

    // Upwards from there, with the click in another column.
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->visualRect(model.index(1, 1)).center());
    settle();
    std::fill(expected.begin(), expected.end(), false);
    for (int r = 1; r <= 3; ++r)
        expected[size_t(r)] = true;
    expectShownSelection(expected);
}

TEST_F(ListViewBinderTest, WholeListChangesRepaintTheViewportAndShowTheFlags)
{
    model.selectAll();
    EXPECT_TRUE(viewportRepaintedWhole(settle()));
    expectShownSelection(std::vector<bool>(kRows, true));

    EXPECT_EQ(model.deselectAll(), kRows - 1);
    EXPECT_TRUE(viewportRepaintedWhole(settle()));
    expectShownSelection(std::vector<bool>(kRows, false));

    // A range set in the model directly (not through the view) still repaints what is shown.
    EXPECT_EQ(model.setRowsSelected(0, 5, true), 5);
    EXPECT_TRUE(viewportRepaintedWhole(settle()));

    // A bulk command over every plate repaints the cells it changed.
    model.insertSpaces();
    EXPECT_TRUE(viewportRepaintedWhole(settle()));
    EXPECT_EQ(view->model()->data(model.index(0, 1)).toString(), QStringLiteral("P 0"));

    model.deleteSelected();
    settle();
    EXPECT_EQ(model.count(), kRows - 6);
    expectShownSelection(std::vector<bool>(size_t(kRows - 6), false));
}

}  // namespace

TEST(ShownListModel, RowColoursFollowSelectionAndFailureMark)
{
    ShownListModel hosts(AccessListModel::Kind::Host);
    hosts.appendHost("a", "u", "p");
    hosts.appendHost("b", "u", "p");
    hosts.setMark(0, 1);
    hosts.setMark(1, 1);
    hosts.setSelected(0, true);
    const auto bg = [&](int r) { return hosts.data(hosts.index(r, 0), Qt::BackgroundRole); };
    EXPECT_EQ(bg(0).value<QBrush>().color(), QColor(255, 100, 100));
    EXPECT_EQ(bg(1).value<QBrush>().color(), QColor(255, 205, 205)) << "an unselected failed device stays paler red";
    hosts.setMark(1, 0);
    EXPECT_FALSE(bg(1).isValid()) << "an unselected device that did not fail is drawn in the window colour";
    hosts.setMark(0, 0);
    EXPECT_EQ(bg(0).value<QBrush>().color(), QColor(100, 255, 100));

    ShownListModel list(AccessListModel::Kind::Wiegand);
    list.append("A", "1");
    list.setSelected(0, true);
    EXPECT_EQ(list.data(list.index(0, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(153, 204, 255));
}
