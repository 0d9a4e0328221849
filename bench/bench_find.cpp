// One keystroke in the find box: every list is filtered again and its count read, as the window
// does for the four tab captions. Four lists of 250,000 entries, and one list of 1,000,000.

#include "BenchUtil.h"
#include "lists/AccessListModel.h"
#include "lists/ListFilterModel.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

struct Lists {
    std::vector<std::unique_ptr<AccessListModel>> models;
    std::vector<std::unique_ptr<ListFilterModel>> filters;

    // lists x rows; the first is a Wiegand list, the others carry a validity on every third entry.
    Lists(int lists, int rows)
    {
        PlateGenerator gen(lists * 7 + rows);
        for (int l = 0; l < lists; ++l) {
            const auto kind = l == 0 ? AccessListModel::Kind::Wiegand : AccessListModel::Kind::Plate;
            auto m = std::make_unique<AccessListModel>(kind);
            ListRows entries(static_cast<size_t>(rows));
            for (int i = 0; i < rows; ++i) {
                ListEntry& e = entries[size_t(i)];
                e.first = gen.plate();
                if (kind == AccessListModel::Kind::Wiegand)
                    e.second = gen.number();
                else if (i % 3 == 0)
                    e.second = QStringLiteral("20240101-20251231;00:00-23:59(1111111)");
                e.rowNumber = i + 1;
            }
            m->replaceAll(std::move(entries));
            filters.push_back(std::make_unique<ListFilterModel>(m.get()));
            models.push_back(std::move(m));
        }
    }

    int type(const QString& text)
    {
        const EntryFilter filter(text);
        int counts = 0;
        for (auto& f : filters) {
            f->setFilter(filter);
            counts += f->shownCount();
        }
        return counts;
    }
};

// The first keystroke of a find: the folded plates are made, then every row is looked at.
void BM_FirstKeystroke(benchmark::State& state)
{
    Lists lists(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        lists.type(QString());
        state.ResumeTiming();
        benchmark::DoNotOptimize(lists.type(QStringLiteral("7")));
    }
}
BENCHMARK(BM_FirstKeystroke)->Args({4, 250'000})->Args({1, 1'000'000})->Unit(benchmark::kMillisecond);

// A keystroke that does not narrow the last one (a deleted or changed character): every row again.
void BM_ChangedKeystroke(benchmark::State& state)
{
    Lists lists(int(state.range(0)), int(state.range(1)));
    lists.type(QStringLiteral("K7"));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(lists.type(flip ? QStringLiteral("7K") : QStringLiteral("K7")));
    }
}
BENCHMARK(BM_ChangedKeystroke)->Args({4, 250'000})->Args({1, 1'000'000})->Unit(benchmark::kMillisecond);

// Typing one more character: only the rows the last filter kept are looked at.
void BM_NarrowingKeystroke(benchmark::State& state)
{
    Lists lists(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        lists.type(QStringLiteral("1"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(lists.type(QStringLiteral("1A")));
    }
}
BENCHMARK(BM_NarrowingKeystroke)->Args({4, 250'000})->Args({1, 1'000'000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
