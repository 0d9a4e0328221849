// "Check lists" over four lists of 250,000 entries, with some of every finding among them.

#include "BenchUtil.h"
#include "lists/AccessListModel.h"
#include "lists/ListChecker.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRows = 250'000;

std::unique_ptr<AccessListModel> makeList(AccessListModel::Kind kind, unsigned seed)
{
    auto m = std::make_unique<AccessListModel>(kind);
    PlateGenerator gen(seed);
    ListRows entries(static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) {
        ListEntry& e = entries[size_t(i)];
        // One plate in a hundred repeats an earlier one.
        e.first = (i > 100 && i % 100 == 0) ? entries[size_t(i / 2)].first : gen.plate();
        if (kind == AccessListModel::Kind::Wiegand)
            e.second = gen.number();
        else if (i % 3 == 0)
            e.second = i % 9 == 0 ? QStringLiteral("20200101-20201231;00:00-23:59(1111111)")
                                  : QStringLiteral("20240101-20991231;00:00-23:59(1111111)");
        e.rowNumber = i + 1;
    }
    m->replaceAll(std::move(entries));
    return m;
}

void BM_CheckLists(benchmark::State& state)
{
    auto wiegand = makeList(AccessListModel::Kind::Wiegand, 1);
    auto white = makeList(AccessListModel::Kind::Plate, 2);
    auto black = makeList(AccessListModel::Kind::Plate, 3);
    auto ignore = makeList(AccessListModel::Kind::Plate, 4);
    // A thousand plates of the white list are on the black list too.
    for (int i = 0; i < 1000; ++i)
        black->setCell(i * 200, 1, white->cell(i * 211, 1));
    const QDate today(2024, 6, 15);
    size_t findings = 0;
    for (auto _ : state) {
        findings = ListChecker::CheckLists({wiegand.get(), white.get(), black.get(), ignore.get()}, today).size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_CheckLists)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
