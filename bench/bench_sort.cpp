// Sorting one white list of 1,000,000 entries by validity, held against sorting the same list by
// plate in the same run (the plate sort is the floor: every plate differs).

#include "BenchUtil.h"
#include "lists/AccessListModel.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRows = 1'000'000;

// Plates, and a validity that is "always" (empty) for most rows and one of two periods for the rest,
// as a site's white list holds.
std::unique_ptr<AccessListModel> makeWhiteList()
{
    auto m = std::make_unique<AccessListModel>(AccessListModel::Kind::Plate);
    PlateGenerator gen;
    const QString periods[] = {QStringLiteral("20240101-20241231;00:00-23:59(1111111)"),
        QStringLiteral("20240101-20241231;06:00-18:00(1111100)")};
    ListRows rows(static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) {
        ListEntry& e = rows[size_t(i)];
        e.first = gen.plate();
        const int v = i % 7;
        // Each row holds its own copy, as rows read from a file do.
        e.second = v < 5 ? QString() : QString(periods[v - 5].constData(), periods[v - 5].size());
        e.rowNumber = i + 1;
    }
    m->replaceAll(std::move(rows));
    return m;
}

void sortColumn(benchmark::State& state, int column)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto m = makeWhiteList();
        m->setSortState(-1, true);
        state.ResumeTiming();
        m->columnClicked(column);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

// The floor.
void BM_SortWhiteListByPlate(benchmark::State& state)
{
    sortColumn(state, 1);
}
BENCHMARK(BM_SortWhiteListByPlate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortWhiteListByValidity(benchmark::State& state)
{
    sortColumn(state, 2);
}
BENCHMARK(BM_SortWhiteListByValidity)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
