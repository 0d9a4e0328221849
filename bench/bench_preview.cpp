// Preview of a send: four lists of 250,000 entries each against one emulated camera on loopback.
// BM_PreviewDownloadsOnly is the downloads themselves (login, version check, four GETs, text split
// into lines); BM_PreviewWhole is the whole preview (the PC's lines built, the downloads, the
// comparison with the entries kept); BM_PreviewCompareOnly is what the preview adds to the
// downloads. The camera differs from the PC in about 2 % of each list, each way.

#include "DeviceEmulator.h"
#include "device/DeviceTransfer.h"
#include "device/ListDiff.h"
#include "device/SendPreview.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kPassword = "bench-pw";
constexpr int kPerList = 250000;

DeviceListSnapshot pcLists(int perList)
{
    DeviceListSnapshot lists;
    const QString validity = QStringLiteral("20231220-20231221;00:00-23:59(1111111)");
    for (int page = 0; page < kDevicePageCount; ++page) {
        auto& l = lists[static_cast<size_t>(page)];
        l.reserve(static_cast<size_t>(perList));
        for (int i = 0; i < perList; ++i) {
            ListEntry e;
            e.first = QStringLiteral("K%1AB%2").arg(page).arg(i, 6, 10, QLatin1Char('0'));
            if (page == 0)
                e.second = QString::number(100000 + i);
            else if (i % 2 == 0)
                e.second = validity;
            e.rowNumber = i + 1;
            l.push_back(std::move(e));
        }
    }
    return lists;
}

// The PC's lines with every 150th entry changed, every 150th (offset) missing and a few extra.
std::string cameraFile(const QStringList& lines, int page)
{
    std::string out;
    out.reserve(static_cast<size_t>(lines.size()) * 40);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % 150 == 7)
            continue;  // the send would add it
        std::string line = lines[i].toStdString();
        if (i % 150 == 3)
            line += page == 0 ? "9" : ";x";  // the send would change it
        out += line;
        out += "\r\n";
        if (i % 150 == 11)
            out += "OLD" + std::to_string(i) + "\r\n";  // the send would remove it
    }
    return out;
}

struct Fixture {
    Fixture()
        : camera(config())
    {
        started = camera.start();
        lists = pcLists(kPerList);
        const DeviceLines lines = SnapshotLines(lists);
        for (int p = 0; p < kDevicePageCount; ++p)
            camera.setList(DeviceEmulator::listFiles()[static_cast<size_t>(p)], cameraFile(lines[p], p));
        device = {QString::fromStdString(camera.hostText()), QStringLiteral("admin"), QString::fromLatin1(kPassword)};
    }
    static EmulatorConfig config()
    {
        EmulatorConfig c;
        c.password = kPassword;
        c.recordBodies = false;
        return c;
    }
    DeviceEmulator camera;
    bool started = false;
    DeviceListSnapshot lists;
    THostInfo device;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PreviewDownloadsOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.started) {
        state.SkipWithError("emulator did not start");
        return;
    }
    for (auto _ : state) {
        HttpClient http;
        DeviceTransfer transfer(http, {});
        const DeviceHeld held = transfer.ReadDeviceLists(f.device);
        if (!held.ok) {
            state.SkipWithError("download failed");
            break;
        }
        benchmark::DoNotOptimize(held.lines[3].size());
    }
    state.counters["entries"] = 4.0 * kPerList;
}
BENCHMARK(BM_PreviewDownloadsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PreviewWhole(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.started) {
        state.SkipWithError("emulator did not start");
        return;
    }
    qsizetype changes = 0;
    for (auto _ : state) {
        const DeviceLines pc = SnapshotLines(f.lists);
        const std::vector<DevicePreview> p = PreviewSend({f.device}, pc, 1, true);
        if (!p[0].ok) {
            state.SkipWithError("preview failed");
            break;
        }
        changes = 0;
        for (const ListDifference& d : p[0].difference)
            changes += d.added + d.removed + d.changed;
    }
    state.counters["entries"] = 4.0 * kPerList;
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_PreviewWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PreviewCompareOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.started) {
        state.SkipWithError("emulator did not start");
        return;
    }
    HttpClient http;
    DeviceTransfer transfer(http, {});
    const DeviceHeld held = transfer.ReadDeviceLists(f.device);
    if (!held.ok) {
        state.SkipWithError("download failed");
        return;
    }
    for (auto _ : state) {
        const DeviceLines pc = SnapshotLines(f.lists);
        const DeviceDifference d = CompareDeviceLines(pc, held.lines, true);
        benchmark::DoNotOptimize(d[0].added);
    }
    state.counters["entries"] = 4.0 * kPerList;
}
BENCHMARK(BM_PreviewCompareOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The part of the above that builds the PC's lines.
void BM_PreviewPcLinesOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const DeviceLines pc = SnapshotLines(f.lists);
        benchmark::DoNotOptimize(pc[0].size());
    }
    state.counters["entries"] = 4.0 * kPerList;
}
BENCHMARK(BM_PreviewPcLinesOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
