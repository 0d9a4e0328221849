// Bulk work on one list of 1,000,000 entries: appending, the plate commands, sorting and deleting.

#include "BenchUtil.h"
#include "lists/AccessListModel.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRows = 1'000'000;

std::unique_ptr<AccessListModel> makeList(AccessListModel::Kind kind, int rows, bool withDuplicates = false)
{
    auto m = std::make_unique<AccessListModel>(kind);
    PlateGenerator gen;
    ListRows entries(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        ListEntry& e = entries[size_t(i)];
        // A tenth of the plates repeat an earlier one when asked for duplicates.
        e.first = (withDuplicates && i > 10 && i % 10 == 0) ? entries[size_t(i / 2)].first : gen.plate();
        e.second = kind == AccessListModel::Kind::Wiegand ? gen.number() : QString();
        e.rowNumber = i + 1;
    }
    m->replaceAll(std::move(entries));
    return m;
}

// Fresh strings for every row, made before the clock starts: creating a plate's text is the work
// of whoever reads or types it (the file reader has its own benchmark); the list takes the rows
// over. The memory figure is the list's whole footprint, strings included, once the input is gone.
std::vector<std::pair<QString, QString>> appendInput()
{
    PlateGenerator gen;
    std::vector<std::pair<QString, QString>> input;
    input.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        input.emplace_back(gen.plate(), gen.number());
    return input;
}

// Resident memory of a fresh process around one list of 1,000,000 rows (strings included);
// registered first, so nothing freed by an earlier benchmark is reused.
void BM_ResidentMemoryOfOneList(benchmark::State& state)
{
    for (auto _ : state) {
        const long before = residentBytes();
        AccessListModel m(AccessListModel::Kind::Wiegand);
        {
            auto input = appendInput();
            for (auto& [plate, number] : input)
                m.addOrUpdate(std::move(plate), std::move(number), false);
        }
        state.counters["extra_resident_MB"] = double(residentBytes() - before) / 1e6;
    }
}
BENCHMARK(BM_ResidentMemoryOfOneList)->Unit(benchmark::kMillisecond)->Iterations(1);

// One row at a time through the add rule (update off), as entries are added one by one.
void BM_AppendOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const long heapBefore = heapBytes();
        auto input = std::make_unique<std::vector<std::pair<QString, QString>>>(appendInput());
        auto m = std::make_unique<AccessListModel>(AccessListModel::Kind::Wiegand);
        state.ResumeTiming();
        for (const auto& [plate, number] : *input)
            m->addOrUpdate(plate, number, false);
        state.PauseTiming();
        input.reset();
        state.counters["list_heap_MB"] = double(heapBytes() - heapBefore) / 1e6;
        m.reset();  // freeing the list is not part of appending
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

// In one batch with one reset, as a list file or a device's list is taken in.
void BM_AppendBatch(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const long heapBefore = heapBytes();
        auto input = std::make_unique<std::vector<std::pair<QString, QString>>>(appendInput());
        auto m = std::make_unique<AccessListModel>(AccessListModel::Kind::Wiegand);
        state.ResumeTiming();
        ListRows rows;
        rows.reserve(input->size());
        for (auto& [plate, number] : *input) {
            ListEntry e;
            e.first = std::move(plate);
            e.second = std::move(number);
            rows.push_back(std::move(e));
        }
        m->appendAll(std::move(rows));
        state.PauseTiming();
        input.reset();
        state.counters["list_heap_MB"] = double(heapBytes() - heapBefore) / 1e6;
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

template <typename F> void runOnFreshList(benchmark::State& state, AccessListModel::Kind kind, bool dups, F&& f)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto m = makeList(kind, kRows, dups);
        state.ResumeTiming();
        f(*m);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

void BM_DeleteDuplicates(benchmark::State& state)
{
    runOnFreshList(state, AccessListModel::Kind::Wiegand, true, [](AccessListModel& m) { m.deleteDuplicates(); });
}
BENCHMARK(BM_DeleteDuplicates)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertSpaces(benchmark::State& state)
{
    runOnFreshList(state, AccessListModel::Kind::Wiegand, false, [](AccessListModel& m) { m.insertSpaces(); });
}
BENCHMARK(BM_InsertSpaces)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RemoveSpaces(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto m = makeList(AccessListModel::Kind::Wiegand, kRows);
        m->insertSpaces();  // plates with spaces to remove
        state.ResumeTiming();
        m->removeSpaces();
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveSpaces)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ToUpperCase(benchmark::State& state)
{
    runOnFreshList(state, AccessListModel::Kind::Wiegand, false, [](AccessListModel& m) { m.toUpperCase(); });
}
BENCHMARK(BM_ToUpperCase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortByColumn(benchmark::State& state)
{
    const int column = int(state.range(0));
    runOnFreshList(state, AccessListModel::Kind::Wiegand, false, [column](AccessListModel& m) {
        m.setSortState(-1, true);
        m.columnClicked(column);
    });
}
BENCHMARK(BM_SortByColumn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteHalfSelected(benchmark::State& state)
{
    runOnFreshList(state, AccessListModel::Kind::Wiegand, false, [](AccessListModel& m) {
        for (int i = 0; i < m.count(); i += 2)
            m.setSelected(i, true);
        m.deleteSelected();
    });
}
BENCHMARK(BM_DeleteHalfSelected)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
