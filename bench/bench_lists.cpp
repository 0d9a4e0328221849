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
    std::vector<ListEntry> entries(static_cast<size_t>(rows));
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

// Input as 8-bit text, as a file would deliver it: every row gets strings of its own, so the
// resident-memory figure is that of a real list.
std::vector<std::pair<QByteArray, QByteArray>> appendInput()
{
    PlateGenerator gen;
    std::vector<std::pair<QByteArray, QByteArray>> input;
    input.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        input.emplace_back(gen.plate().toLatin1(), gen.number().toLatin1());
    return input;
}

// One row at a time through the add rule, as the editor adds entries.
void BM_AppendOneByOne(benchmark::State& state)
{
    const auto input = appendInput();
    for (auto _ : state) {
        const long before = residentBytes();
        const long heapBefore = heapBytes();
        AccessListModel m(AccessListModel::Kind::Wiegand);
        for (const auto& [plate, number] : input)
            m.addOrUpdate(QString::fromLatin1(plate), QString::fromLatin1(number), false);
        state.PauseTiming();
        state.counters["extra_resident_MB"] = double(residentBytes() - before) / 1e6;
        state.counters["extra_heap_MB"] = double(heapBytes() - heapBefore) / 1e6;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);

// In one batch with one reset, as a list file or a device's list is taken in.
void BM_AppendBatch(benchmark::State& state)
{
    const auto input = appendInput();
    for (auto _ : state) {
        const long before = residentBytes();
        const long heapBefore = heapBytes();
        AccessListModel m(AccessListModel::Kind::Wiegand);
        std::vector<ListEntry> rows;
        rows.reserve(input.size());
        for (const auto& [plate, number] : input) {
            ListEntry e;
            e.first = QString::fromLatin1(plate);
            e.second = QString::fromLatin1(number);
            rows.push_back(std::move(e));
        }
        m.appendAll(std::move(rows));
        state.PauseTiming();
        state.counters["extra_resident_MB"] = double(residentBytes() - before) / 1e6;
        state.counters["extra_heap_MB"] = double(heapBytes() - heapBefore) / 1e6;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendBatch)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    runOnFreshList(state, AccessListModel::Kind::Wiegand, false, [](AccessListModel& m) {
        m.insertSpaces();
        m.removeSpaces();
    });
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

} // namespace

BENCHMARK_MAIN();
