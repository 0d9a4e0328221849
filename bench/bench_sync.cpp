// kova-list-cli sync of a 1,000,000-line source with 1% of its entries changed, against import of
// the same file, measured side by side in the same run (target: sync at most twice import). Both
// run in-process on a state folder of their own; each sync meets a list that differs from its
// source by 1%, so every run compares, writes the list file and keeps the old one.

#include "cli/CliCommands.h"
#include "process/HeapSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace {

constexpr int kLines = 1000000;

// White-list lines "ABnnnnnnn;validity". Every 100th line of version 1 carries another validity,
// so it differs from version 0 in 1% of the entries, each changed in place; every 200th line of
// version 2 holds another plate, so 0.5% of version 0's plates are removed and as many added.
void writeSource(const QString& path, int version)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray chunk;
    chunk.reserve(1 << 20);
    for (int i = 0; i < kLines; ++i) {
        chunk += version == 2 && i % 200 == 0 ? "CD" : "AB";
        chunk += QByteArray::number(1000000 + i);
        chunk += version == 1 && i % 100 == 0 ? QByteArrayView(";\"20250101-20251231;00:00-23:59(1111111)\"\r\n")
                                              : QByteArrayView(";\"20240101-20241231;00:00-23:59(1111111)\"\r\n");
        if (chunk.size() > (1 << 20) - 100) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

struct Site {
    QTemporaryDir dir;
    QString sources[3];

    Site()
    {
        QDir(dir.path())
            .mkdir(QStringLiteral("state"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (int v = 0; v < 3; ++v) {
            sources[v] = dir.filePath(QStringLiteral("export%1.txt").arg(v));
            writeSource(sources[v], v);
        }
        if (run({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"), sources[0]}) != 0)
            std::abort();
    }

    int run(const QStringList& args) const
    {
        std::ostringstream out;
        std::ostringstream err;
        KovaCli::CliIo io{out, err, [](const QString&) { return std::optional<QString>(); }};
        const int code = KovaCli::RunCli(
            QStringList{QStringLiteral("--state-dir"), dir.filePath(QStringLiteral("state"))} + args, io);
        if (code != 0)
            std::fprintf(stderr, "%s: %s\n", qPrintable(args.join(u' ')), err.str().c_str());
        return code;
    }
};

Site& site()
{
    static Site s;
    return s;
}

// One import and one sync per iteration, alternately, of the same size of file: the ratio of
// their times is the figure the target is about. Arg: the version the list alternates with
// version 0 (1: changed in place, 2: plates removed and added).
void BM_SyncVersusImport(benchmark::State& state)
{
    Site& s = site();
    qint64 importNs = 0;
    qint64 syncNs = 0;
    int version = 0;
    const int other = int(state.range(0));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (s.run({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"), s.sources[version]})
            != 0)
            state.SkipWithError("import failed");
        importNs += t.nsecsElapsed();
        // The list now holds this version: the sync brings the other, 1% apart.
        version = version == 0 ? other : 0;
        t.restart();
        if (s.run({QStringLiteral("sync"), QStringLiteral("--list"), QStringLiteral("white"), s.sources[version],
                QStringLiteral("--max-change-percent"), QStringLiteral("2")})
            != 0)
            state.SkipWithError("sync failed");
        syncNs += t.nsecsElapsed();
    }
    const double n = double(state.iterations());
    state.counters["import_ms"] = double(importNs) / n / 1e6;
    state.counters["sync_ms"] = double(syncNs) / n / 1e6;
    state.counters["sync_per_import"] = double(syncNs) / double(importNs);
}
BENCHMARK(BM_SyncVersusImport)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A sync whose source is the list as it is: compared, nothing written.
void BM_SyncUnchanged(benchmark::State& state)
{
    Site& s = site();
    s.run({QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"), s.sources[0]});
    for (auto _ : state)
        if (s.run({QStringLiteral("sync"), QStringLiteral("--list"), QStringLiteral("white"), s.sources[0]}) != 0)
            state.SkipWithError("sync failed");
}
BENCHMARK(BM_SyncUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    // As kova-list-cli's own main sets the heap up.
    PrepareHeapForLargeLists();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
