// kova-list-cli send to 50 emulated cameras that each wait 200 ms before every answer: one device
// at a time against sixteen at once. Prints both wall times and their ratio.

#include "DeviceEmulator.h"
#include "cli/CliCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Fifty cameras at 200 ms per answer: sixteen at once overlap their waits, so the fifty take about
// four rounds of waits (50 / 16 rounded up) where one at a time takes fifty.
constexpr int kCameras = 50;
constexpr int kDelayMs = 200;
// Each emulator requires this password, and the setup's prompt callback answers every password
// prompt with it.
const char* const kPassword = "bench-pw";

struct Cameras {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<DeviceEmulator>> cameras;

    // Aborts as soon as an emulator fails to start or a setup command returns nonzero, so neither
    // send is timed against a partial fleet.
    Cameras()
    {
        std::ostringstream out;
        std::ostringstream err;
        KovaCli::CliIo io{
            out, err, [](const QString&) { return std::optional<QString>(QString::fromLatin1(kPassword)); }};
        for (int i = 0; i < kCameras; ++i) {
            EmulatorConfig config;
            config.password = kPassword;
            config.delayMs = kDelayMs;
            config.recordBodies = false;
            cameras.push_back(std::make_unique<DeviceEmulator>(config));
            if (!cameras.back()->start())
                std::abort();
            run({QStringLiteral("devices"), QStringLiteral("add"), QString::fromStdString(cameras.back()->hostText()),
                    QStringLiteral("--user"), QStringLiteral("admin")},
                io);
        }
        // A few hundred entries in each list, as a site would have.
        const char* const lists[] = {"wiegand", "white", "black", "ignore"};
        for (const char* list : lists) {
            // The same plates.txt is used for every list: each import has read it before the next
            // pass reopens it WriteOnly, which truncates it.
            QFile f(dir.filePath(QStringLiteral("plates.txt")));
            f.open(QIODevice::WriteOnly);
            for (int i = 0; i < 300; ++i)
                f.write(QStringLiteral("P%1AB;%2\r\n").arg(i).arg(100000 + i).toLatin1());
            f.close();
            run({QStringLiteral("import"), QStringLiteral("--list"), QLatin1String(list), f.fileName()}, io);
        }
    }

    void run(const QStringList& args, KovaCli::CliIo& io) const
    {
        if (KovaCli::RunCli(QStringList{QStringLiteral("--state-dir"), dir.path()} + args, io) != 0) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(args.join(u' ')));
            std::abort();
        }
    }
};

// A function-local static: the fleet is built on the first call, outside any timed region, and
// both Arg runs send to the same cameras and state directory.
Cameras& cameras()
{
    static Cameras c;
    return c;
}

// Keyed by the --parallel value. Each benchmark runs once, so an entry holds that one send's wall
// time; a later iteration would overwrite it.
std::map<int, double> g_seconds;

void BM_SendParallel(benchmark::State& state)
{
    Cameras& c = cameras();
    const int parallel = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        KovaCli::CliIo io{out, err, {}};
        const auto start = std::chrono::steady_clock::now();
        const int code = KovaCli::RunCli({QStringLiteral("--state-dir"), c.dir.path(), QStringLiteral("send"),
                                             QStringLiteral("--parallel"), QString::number(parallel)},
            io);
        g_seconds[parallel] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (code != 0)
            state.SkipWithError("send failed");
    }
    state.counters["devices"] = kCameras;
}

BENCHMARK(BM_SendParallel)->Arg(1)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks run, so it exists for every send.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Prints only when both sends were recorded and the sixteen-way time is above zero, so the
    // ratio never divides by zero; for example, 20 s and 2 s print 10.0 times faster.
    if (g_seconds.count(1) && g_seconds.count(16) && g_seconds[16] > 0)
        std::printf(
            "send to %d cameras (%d ms per answer): --parallel 1 %.2f s, --parallel 16 %.2f s, %.1f times faster\n",
            kCameras, kDelayMs, g_seconds[1], g_seconds[16], g_seconds[1] / g_seconds[16]);
    return 0;
}
