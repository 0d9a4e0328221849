// Selecting all rows of a shown 1,000,000-entry list (Shift+End from the first row) and deleting
// them, each timed up to the repaint of an offscreen view. The floor is the model's own work on
// the same list without a view.

#include "BenchUtil.h"
#include "app/ListView.h"
#include "app/ListViewBinder.h"
#include "lists/AccessListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRows = 1'000'000;

std::unique_ptr<AccessListModel> makeList()
{
    auto m = std::make_unique<AccessListModel>(AccessListModel::Kind::Wiegand);
    PlateGenerator gen;
    ListRows rows(static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) {
        rows[size_t(i)].first = gen.plate();
        rows[size_t(i)].second = gen.number();
        rows[size_t(i)].rowNumber = i + 1;
    }
    m->replaceAll(std::move(rows));
    return m;
}

// The window's list view, bound to its model as the window binds it, shown and laid out.
struct ShownList {
    std::unique_ptr<AccessListModel> model = makeList();
    std::unique_ptr<ListView> view = std::make_unique<ListView>();

    ShownList()
    {
        // The view carries the window's settings of its list views itself.
        new ListViewBinder(view.get(), model.get(), false);
        view->resize(800, 600);
        view->show();
        settle();
        view->setFocus();
        view->selectionModel()->setCurrentIndex(
            model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
    }
    ~ShownList()
    {
        view.reset();  // the binder goes with the view, before the model
        model.reset();
    }

    void settle()
    {
        QApplication::processEvents();
        view->viewport()->repaint();
    }
};

void BM_SelectAllShown(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<ShownList>();
        state.ResumeTiming();
        QTest::keyClick(list->view.get(), Qt::Key_End, Qt::ShiftModifier);
        list->settle();
        state.PauseTiming();
        if (list->model->selectedCount() != kRows)
            state.SkipWithError("not every row was selected");
        list.reset();  // closing the list is not part of selecting
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAllShown)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteSelectedShown(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<ShownList>();
        QTest::keyClick(list->view.get(), Qt::Key_End, Qt::ShiftModifier);
        list->settle();
        state.ResumeTiming();
        list->model->deleteSelected();
        list->settle();
        state.PauseTiming();
        if (list->model->count() != 0)
            state.SkipWithError("rows were left");
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteSelectedShown)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floors: the same two steps on the model alone.
void BM_SelectAllModelOnly(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto m = makeList();
        state.ResumeTiming();
        m->setRowsSelected(0, kRows - 1, true);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAllModelOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteSelectedModelOnly(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto m = makeList();
        m->setRowsSelected(0, kRows - 1, true);
        state.ResumeTiming();
        m->deleteSelected();
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteSelectedModelOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
