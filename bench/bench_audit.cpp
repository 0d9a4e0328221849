// The audit of 20 emulated cameras, each holding four lists of 50,000 entries, eight at a time:
// BM_AuditDownloadsOnly is the same downloads alone (login, version check, four GETs, each file's
// text decoded and its lines found, on the same eight threads), as the audit makes them;
// BM_AuditDownloadsAsLines the same with a string per line (ReadDeviceLists, what the audit once
// compared); BM_AuditCommand is `kova-list-cli audit --parallel 8` as a whole (state
// read, downloads, comparison, log lines). Each camera differs from the PC in about 2 % of each
// list (lines missing, changed and added all through), so every camera takes the full comparison
// by plate, never the shortcut for a camera in step: the fleet's worst case. Prints the wall times
// and the audit's ratio to each (the target is at most 1.3). BM_AuditPairs runs the downloads and
// the audit in pairs, one right after the other, and prints the median of the pairs' ratios: on a
// machine shared with other work the best times of the two, taken at different moments, say more
// about the machine's load than about the audit.

#include "DeviceEmulator.h"
#include "cli/CliCommands.h"
#include "device/DeviceTransfer.h"
#include "device/ListDiff.h"
#include "lists/AccessListModel.h"
#include "process/HeapSetup.h"
#include "process/ParallelRun.h"
#include "storage/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCameras = 20;
constexpr int kPerList = 50000;
constexpr int kParallel = 8;
const char* const kPassword = "bench-pw";

// The PC's lines with every 150th entry changed, every 150th (offset) missing and a few extra.
std::string cameraFile(const QStringList& lines, int page)
{
    std::string out;
    out.reserve(static_cast<size_t>(lines.size()) * 24);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % 150 == 7)
            continue;
        std::string line = lines[i].toStdString();
        if (i % 150 == 3)
            line += page == 0 ? "9" : ";x";
        out += line;
        out += "\r\n";
        if (i % 150 == 11)
            out += "OLD" + std::to_string(i) + "\r\n";
    }
    return out;
}

struct Fleet {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<DeviceEmulator>> cameras;
    std::vector<THostInfo> devices;

    Fleet()
    {
        std::ostringstream out;
        std::ostringstream err;
        KovaCli::CliIo io{
            out, err, [](const QString&) { return std::optional<QString>(QString::fromLatin1(kPassword)); }};
        const char* const lists[] = {"wiegand", "white", "black", "ignore"};
        for (int page = 0; page < 4; ++page) {
            QFile f(dir.filePath(QStringLiteral("plates.txt")));
            f.open(QIODevice::WriteOnly);
            QByteArray bytes;
            for (int i = 0; i < kPerList; ++i)
                bytes += QStringLiteral("K%1AB%2;%3\r\n")
                             .arg(page)
                             .arg(i, 6, 10, QLatin1Char('0'))
                             .arg(page == 0 ? QString::number(100000 + i) : QString())
                             .toLatin1();
            f.write(bytes);
            f.close();
            run({QStringLiteral("import"), QStringLiteral("--list"), QLatin1String(lists[page]), f.fileName()}, io);
        }
        // What a send writes, as the PC holds it now.
        Workspace workspace(dir.path() + u'/');
        workspace.load();
        DeviceListSnapshot snapshot;
        for (int page = 0; page < 4; ++page)
            snapshot[static_cast<size_t>(page)] = workspace.listByPage(page)->entries();
        const DeviceLines lines = SnapshotLines(snapshot);
        std::array<std::string, 4> files;
        for (int page = 0; page < 4; ++page)
            files[static_cast<size_t>(page)] = cameraFile(lines[static_cast<size_t>(page)], page);

        for (int i = 0; i < kCameras; ++i) {
            EmulatorConfig config;
            config.password = kPassword;
            config.recordBodies = false;
            cameras.push_back(std::make_unique<DeviceEmulator>(config));
            if (!cameras.back()->start())
                std::abort();
            for (int page = 0; page < 4; ++page)
                cameras.back()->setList(
                    DeviceEmulator::listFiles()[static_cast<size_t>(page)], files[static_cast<size_t>(page)]);
            const QString host = QString::fromStdString(cameras.back()->hostText());
            run({QStringLiteral("devices"), QStringLiteral("add"), host, QStringLiteral("--user"),
                    QStringLiteral("admin")},
                io);
            devices.push_back({host, QStringLiteral("admin"), QString::fromLatin1(kPassword)});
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

Fleet& fleet()
{
    static Fleet f;
    return f;
}

// The best wall time of each benchmark, in seconds.
std::map<std::string, double> g_best;

void record(const std::string& name, std::chrono::steady_clock::time_point start)
{
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto it = g_best.find(name);
    if (it == g_best.end() || s < it->second)
        g_best[name] = s;
}

void downloads(benchmark::State& state, const char* name, bool asLines)
{
    Fleet& f = fleet();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<char> ok(f.devices.size(), 0);
        RunInParallel(f.devices.size(), kParallel, [&](size_t i) {
            HttpClient http;
            DeviceTransfer transfer(http, {});
            if (asLines) {
                const DeviceHeld held = transfer.ReadDeviceLists(f.devices[i]);
                ok[i] = held.ok ? 1 : 0;
                benchmark::DoNotOptimize(held.lines[3].size());
            } else {
                const DeviceHeldTexts held = transfer.ReadDeviceListTexts(f.devices[i]);
                ok[i] = held.ok ? 1 : 0;
                benchmark::DoNotOptimize(held.lists[3].lines.size());
            }
        });
        record(name, start);
        if (std::count(ok.begin(), ok.end(), 1) != kCameras)
            state.SkipWithError("a download failed");
    }
    state.counters["cameras"] = kCameras;
}

void BM_AuditDownloadsOnly(benchmark::State& state)
{
    downloads(state, "downloads", false);
}

// One run of the downloads alone and one of the audit, as the benchmarks below time them.
double downloadsOnce()
{
    Fleet& f = fleet();
    const auto start = std::chrono::steady_clock::now();
    RunInParallel(f.devices.size(), kParallel, [&](size_t i) {
        HttpClient http;
        DeviceTransfer transfer(http, {});
        benchmark::DoNotOptimize(transfer.ReadDeviceListTexts(f.devices[i]).lists[3].lines.size());
    });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double auditOnce()
{
    Fleet& f = fleet();
    std::ostringstream out;
    std::ostringstream err;
    KovaCli::CliIo io{out, err, {}};
    const auto start = std::chrono::steady_clock::now();
    KovaCli::RunCli({QStringLiteral("--state-dir"), f.dir.path(), QStringLiteral("audit"), QStringLiteral("--parallel"),
                        QString::number(kParallel)},
        io);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Pairs of runs, one right after the other (which goes first alternates): a busy moment of the
// machine mostly hits both runs of a pair, so the middle of the pairs' ratios holds still where
// the best of each, taken at different moments, does not.
std::vector<double> g_pairRatios;
std::vector<double> g_pairDownloads;
std::vector<double> g_pairAudits;

void BM_AuditPairs(benchmark::State& state)
{
    bool auditFirst = false;
    for (auto _ : state) {
        double audit = 0;
        double alone = 0;
        if (auditFirst) {
            audit = auditOnce();
            alone = downloadsOnce();
        } else {
            alone = downloadsOnce();
            audit = auditOnce();
        }
        auditFirst = !auditFirst;
        g_pairDownloads.push_back(alone);
        g_pairAudits.push_back(audit);
        g_pairRatios.push_back(audit / alone);
    }
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_AuditDownloadsAsLines(benchmark::State& state)
{
    downloads(state, "downloads as lines", true);
}

void BM_AuditCommand(benchmark::State& state)
{
    Fleet& f = fleet();
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        KovaCli::CliIo io{out, err, {}};
        const auto start = std::chrono::steady_clock::now();
        const int code = KovaCli::RunCli({QStringLiteral("--state-dir"), f.dir.path(), QStringLiteral("audit"),
                                             QStringLiteral("--parallel"), QString::number(kParallel)},
            io);
        record("audit", start);
        // Every camera differs: status 1.
        if (code != 1)
            state.SkipWithError("the audit did not find every camera differing");
    }
    state.counters["cameras"] = kCameras;
}

// The parts the audit adds to the downloads: the state read with the PC's side indexed (the rows
// taken from the workspace, as the audit takes them), and the comparison of every camera's lists
// (held in memory) on the same eight threads (argument 0), of one camera alone (argument 1), or
// of one camera in step, holding exactly the PC's lines (argument 2).
void BM_AuditStateOnly(benchmark::State& state)
{
    Fleet& f = fleet();
    for (auto _ : state) {
        Workspace workspace(f.dir.path() + u'/');
        workspace.load();
        DeviceListSnapshot snapshot;
        for (int page = 0; page < 4; ++page)
            snapshot[static_cast<size_t>(page)] = workspace.listByPage(page)->takeRows();
        const PcDeviceIndex pc(snapshot);
        benchmark::DoNotOptimize(pc.lists[3].size());
    }
}
BENCHMARK(BM_AuditStateOnly)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AuditCompareOnly(benchmark::State& state)
{
    Fleet& f = fleet();
    HttpClient http;
    DeviceTransfer transfer(http, {});
    const DeviceHeldTexts held = transfer.ReadDeviceListTexts(f.devices.front());
    Workspace workspace(f.dir.path() + u'/');
    workspace.load();
    DeviceListSnapshot snapshot;
    for (int page = 0; page < 4; ++page)
        snapshot[static_cast<size_t>(page)] = workspace.listByPage(page)->entries();
    const DeviceLines pcLines = SnapshotLines(snapshot);
    // Indexed once and shared, as the audit does.
    const PcDeviceIndex pc(snapshot);
    // The camera in step holds a text of its own (as downloaded), the lines a send wrote.
    CameraListTexts inStep;
    for (size_t p = 0; p < inStep.size(); ++p)
        inStep[p] = CameraListText(pcLines[p].join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const CameraListTexts& camera = state.range(0) == 2 ? inStep : held.lists;
    const size_t cameras = state.range(0) == 0 ? f.devices.size() : 1;
    const int parallel = state.range(0) == 0 ? kParallel : 1;
    for (auto _ : state) {
        RunInParallel(cameras, parallel, [&](size_t) {
            const DeviceDifference d = CompareDeviceLines(pc, camera, false);
            benchmark::DoNotOptimize(d[0].added);
        });
    }
}
BENCHMARK(BM_AuditCompareOnly)->Arg(1)->Arg(0)->Arg(2)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Side by side: each runs in turn, so a busy moment of the machine hits both alike.
BENCHMARK(BM_AuditDownloadsOnly)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditDownloadsAsLines)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditCommand)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditDownloadsOnly)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditDownloadsAsLines)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditCommand)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditPairs)->Iterations(21)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The heap as kova-list-cli sets it up: the audit is timed as the program runs it.
    PrepareHeapForLargeLists();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_best.count("downloads") && g_best.count("audit") && g_best["downloads"] > 0)
        std::printf("audit of %d cameras x 4 x %d entries, --parallel %d: downloads alone %.3f s, audit %.3f s, "
                    "%.2f times (target at most 1.3)\n",
            kCameras, kPerList, kParallel, g_best["downloads"], g_best["audit"], g_best["audit"] / g_best["downloads"]);
    if (g_best.count("downloads as lines") && g_best.count("audit") && g_best["downloads as lines"] > 0)
        std::printf("the same downloads with a string per line %.3f s: the audit %.2f times that\n",
            g_best["downloads as lines"], g_best["audit"] / g_best["downloads as lines"]);
    if (!g_pairRatios.empty())
        std::printf(
            "%zu pairs side by side: downloads alone %.3f s, audit %.3f s (medians); the audit %.2f times the "
            "downloads of its pair (median; quartiles %.2f to %.2f)\n",
            g_pairRatios.size(), median(g_pairDownloads), median(g_pairAudits), median(g_pairRatios),
            [] {
                std::vector<double> v = g_pairRatios;
                std::sort(v.begin(), v.end());
                return v[v.size() / 4];
            }(),
            [] {
                std::vector<double> v = g_pairRatios;
                std::sort(v.begin(), v.end());
                return v[v.size() * 3 / 4];
            }());
    return 0;
}
