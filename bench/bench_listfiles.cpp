// LoadListFile of a 1,000,000-line file and SaveListFile of 1,000,000 entries.

#include "BenchUtil.h"
#include "lists/AccessListModel.h"
#include "storage/ListFiles.h"
#include "storage/RecordFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Used both as the number of entries written to the input file and as the count each load must end
// with.
constexpr int kLines = 1000000;
// The period holds ';', the separator passed to SaveListFile and ReadRecord, so it can only travel
// as a quoted field.
const QString kValidity = QStringLiteral("20240101-20241231;00:00-23:59(1111111)");

// Fills a list the way a large camera list looks: Wiegand numbers, or for the other lists
// every third entry with a period (quoted, it holds the separator), the rest always valid.
void fill(AccessListModel& list, int n)
{
    PlateGenerator gen;
    ListRows rows;
    rows.reserve(size_t(n));
    const bool wiegand = list.kind() == AccessListModel::Kind::Wiegand;
    for (int i = 0; i < n; ++i) {
        ListEntry e;
        e.first = gen.plate();
        // For lists other than Wiegand, entries 0, 3, 6 and so on get the period, which is 333,334
        // of the million; the rest stay empty.
        e.second = wiegand ? gen.number() : (i % 3 == 0 ? kValidity : QString());
        rows.push_back(std::move(e));
    }
    // The rows are handed over in one call, so building the list is not repeated per row.
    list.replaceAll(std::move(rows));
}

void BM_LoadListFile(benchmark::State& state)
{
    const auto kind = static_cast<AccessListModel::Kind>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("big.lst");
    {
        AccessListModel source(kind);
        fill(source, kLines);
        if (!SaveListFile(source, path, u';', u'"').ok) {
            state.SkipWithError("cannot write the input file");
            return;
        }
    }
    // range(1) = 1: start-up, the list is empty; 0: "Open" over a full list, whose old rows
    // are released inside the timing.
    const bool fresh = state.range(1) != 0;
    // With empty=0, only the first iteration loads into an empty list; each later one loads over
    // the million rows of the previous iteration.
    auto list = std::make_unique<AccessListModel>(kind);
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            // Assigning here also destroys the previous list, so its release stays outside the
            // timing in this case.
            list = std::make_unique<AccessListModel>(kind);
            state.ResumeTiming();
        }
        const FileResult r = LoadListFile(*list, path, 1, u';', u'"');
        benchmark::DoNotOptimize(r.ok);
    }
    // Five loads into the same list in the empty=0 case end with kLines rows only if each load
    // replaces the rows rather than adding to them.
    if (list->count() != kLines)
        state.SkipWithError("not every line was read");
    state.counters["lines"] = list->count();
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_LoadListFile)
    ->ArgNames({"kind", "empty"})
    ->Args({int(AccessListModel::Kind::Wiegand), 1})
    ->Args({int(AccessListModel::Kind::Plate), 1})
    ->Args({int(AccessListModel::Kind::Wiegand), 0})
    ->Args({int(AccessListModel::Kind::Plate), 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SaveListFile(benchmark::State& state)
{
    const auto kind = static_cast<AccessListModel::Kind>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("big.lst");
    AccessListModel list(kind);
    fill(list, kLines);
    for (auto _ : state) {
        // Each iteration writes the same path again, over the previous iteration's file.
        const FileResult r = SaveListFile(list, path, u';', u'"');
        if (!r.ok)
            state.SkipWithError("save failed");
    }
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_SaveListFile)
    ->ArgName("kind")
    ->Arg(int(AccessListModel::Kind::Wiegand))
    ->Arg(int(AccessListModel::Kind::Plate))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ReadRecord(benchmark::State& state)
{
    // Both fields are quoted, as a saved line holds them, so the separator inside the period is
    // read as data.
    const QString line = "\"AB 123 CD\";\"" + kValidity + "\"";
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRecord(line, u';', u'"'));
}
BENCHMARK(BM_ReadRecord);

}  // namespace

BENCHMARK_MAIN();
