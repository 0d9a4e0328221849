// An import's own checks against the plain list-file read: an import decodes every line and checks
// its validity as text (and joins a camera's unquoted period), where the list file's reader takes
// a plain line from its bytes. A million white-list lines with periods, and without.

#include "storage/ImportColumns.h"
#include "storage/ImportReader.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 1000000;

// kind 0: quoted periods (as a list file holds them); 1: the camera's own unquoted form; 2: none.
const QByteArray& whiteList(int kind)
{
    static QByteArray files[3];
    QByteArray& bytes = files[kind];
    if (!bytes.isEmpty())
        return bytes;
    static const QByteArrayView tails[3]
        = {";\"20260101-20261231;08:00-17:00(1111100)\"\r\n", ";20260101-20261231;08:00-17:00(1111100)\r\n", ";\r\n"};
    bytes.reserve(kLines * 52);
    for (int i = 0; i < kLines; ++i) {
        bytes += "WL";
        bytes += QByteArray::number(1000000 + i);
        bytes += tails[kind];
    }
    return bytes;
}

// checks 0: the list file's own read (Open, the state files); 1: the import's (window and `import`).
void BM_ReadWhiteList(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool checks = state.range(1) != 0;
    const QByteArray& bytes = whiteList(kind);
    qsizetype taken = 0;
    for (auto _ : state) {
        ListRows rows;
        if (checks) {
            ImportSettings settings;
            settings.wiegand = false;
            taken = ReadImport(bytes, settings, rows).taken;
        } else {
            ReadListBytes(bytes, false, 1, u';', u'"', ImportColumns{}, rows);
            taken = qsizetype(rows.size());
        }
        benchmark::DoNotOptimize(rows.data());
    }
    if (taken != kLines)
        state.SkipWithError("not every line was taken");
    state.counters["lines"] = double(taken);
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.SetLabel(std::string(kind == 0 ? "quoted periods"
                           : kind == 1   ? "unquoted periods"
                                         : "no period")
        + (checks ? ", import checks" : ", list-file read"));
}
// The list-file read of unquoted periods keeps only their first half (as it always did): not compared.
BENCHMARK(BM_ReadWhiteList)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
