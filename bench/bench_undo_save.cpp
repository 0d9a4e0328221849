// Saving as it happens and undo with large lists: the window-thread part of an autosave and the
// whole save (4 x 250,000 entries), undo of Delete all (1,000,000), and the memory of 20 undo
// steps of bulk commands on a 1,000,000-entry list against that of the list alone.
#include "BenchUtil.h"
#include "app/UndoSteps.h"
#include "lists/AccessListModel.h"
#include "storage/Workspace.h"

#include <QTemporaryDir>
#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

ListRows makeRows(size_t n, unsigned seed)
{
    PlateGenerator gen(seed);
    ListRows rows;
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        ListEntry e;
        e.first = gen.plate();
        e.rowNumber = qint32(i + 1);
        rows.push_back(std::move(e));
    }
    return rows;
}

// Runs first in its process, so the resident size is not inflated by earlier benchmarks.
void BM_UndoMemory20BulkSteps(benchmark::State& state)
{
    for (auto _ : state) {
        const long base = residentBytes();
        AccessListModel list(AccessListModel::Kind::Plate);
        list.replaceAll(makeRows(1000000, 7));
        const long listAlone = residentBytes() - base;
        QUndoStack stack;
        stack.setUndoLimit(100);
        for (int i = 0; i < 20; ++i) {
            if (i % 2 == 0)
                stack.push(new UndoSteps::Spaces("insert", list, list.insertSpacesKeep()));
            else
                stack.push(new UndoSteps::Spaces("remove", list, list.removeSpacesKeep()));
        }
        malloc_trim(0);
        const long withSteps = residentBytes() - base;
        state.counters["list_MB"] = double(listAlone) / 1e6;
        state.counters["with_20_steps_MB"] = double(withSteps) / 1e6;
        state.counters["ratio"] = double(withSteps) / double(listAlone);
    }
}
BENCHMARK(BM_UndoMemory20BulkSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AutosaveWindowThread(benchmark::State& state)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    for (int page = 0; page < 4; ++page)
        ws.listByPage(page)->replaceAll(makeRows(250000, unsigned(page + 1)));
    const std::array<bool, 5> all{true, true, true, true, true};
    for (auto _ : state) {
        StateSnapshot s = ws.snapshot(all);
        benchmark::DoNotOptimize(s);
        // The next change after a snapshot copies the changed list once (what a window pays
        // when the operator edits while a save runs) is not part of this figure.
    }
}
BENCHMARK(BM_AutosaveWindowThread)->Unit(benchmark::kMicrosecond);

void BM_AutosaveWholeSave(benchmark::State& state)
{
    QTemporaryDir dir;
    Workspace ws(dir.path());
    for (int page = 0; page < 4; ++page)
        ws.listByPage(page)->replaceAll(makeRows(250000, unsigned(page + 1)));
    const std::array<bool, 5> all{true, true, true, true, true};
    int round = 0;
    for (auto _ : state) {
        // A changed entry per round, so every list file is really replaced (and kept).
        for (int page = 0; page < 4; ++page)
            ws.listByPage(page)->setCell(0, 1, QStringLiteral("R%1").arg(++round));
        const QStringList errors = Workspace::WriteSnapshot(ws.snapshot(all));
        if (!errors.isEmpty())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_AutosaveWholeSave)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UndoDeleteAll1M(benchmark::State& state)
{
    AccessListModel list(AccessListModel::Kind::Plate);
    list.replaceAll(makeRows(1000000, 3));
    for (auto _ : state) {
        state.PauseTiming();
        QUndoStack stack;
        stack.push(UndoSteps::ReplaceRows("Delete all", list, ListRows()));
        state.ResumeTiming();
        stack.undo();
        state.PauseTiming();
        if (list.count() != 1000000)
            state.SkipWithError("not restored");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoDeleteAll1M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
