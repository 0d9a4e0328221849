// Sending four lists of 250,000 entries each to an emulated camera on loopback.

#include "DeviceEmulator.h"
#include "device/DeviceTransfer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const char* const kPassword = "bench-pw";

// Builds kDevicePageCount lists of perList entries each. Page 0 gets a number in every second
// field; the other pages get a validity on even rows and leave odd rows empty.
DeviceListSnapshot bigLists(int perList)
{
    DeviceListSnapshot lists;
    const QString validity = QStringLiteral("20231220-20231221;00:00-23:59(1111111)");
    for (int page = 0; page < kDevicePageCount; ++page) {
        auto& l = lists[static_cast<size_t>(page)];
        l.reserve(static_cast<size_t>(perList));
        for (int i = 0; i < perList; ++i) {
            ListEntry e;
            // Page 1, i = 42 gives "K1AB000042". The width only pads and never truncates, so keys
            // stay distinct within a page.
            e.first = QStringLiteral("K%1AB%2").arg(page).arg(i, 6, 10, QLatin1Char('0'));
            // i = 0 gives "100000", so numbers rise with the row.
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

void BM_SendFourLists(benchmark::State& state)
{
    const int perList = static_cast<int>(state.range(0));
    EmulatorConfig config;
    config.password = kPassword;
    config.recordBodies = false;
    DeviceEmulator camera(config);
    // Without a running emulator there is nothing to send to, so the benchmark is skipped rather
    // than timed.
    if (!camera.start()) {
        state.SkipWithError("emulator did not start");
        return;
    }
    const DeviceListSnapshot lists = bigLists(perList);
    // The password matches the one the emulator was configured with.
    const THostInfo device{
        QString::fromStdString(camera.hostText()), QStringLiteral("admin"), QString::fromLatin1(kPassword)};
    std::size_t bytes = 0;
    {
        // This block ends, destroying the transfer and its client, before the counters are set and
        // the emulator is stopped.
        HttpClient http;
        DeviceTransfer transfer(http, {});
        for (auto _ : state) {
            // Every iteration sends all the lists again, and the first failure ends the run.
            if (!transfer.SendToDevice(device, lists)) {
                state.SkipWithError("send failed");
                break;
            }
        }
        // Sums the sizes of the files the emulator holds after the last send.
        for (const std::string& f : DeviceEmulator::listFiles())
            bytes += camera.list(f).size();
    }
    // With 250,000 per list this reports 1,000,000 entries.
    state.counters["entries"] = 4.0 * perList;
    state.counters["bytes_stored"] = static_cast<double>(bytes);
    camera.stop();
}
BENCHMARK(BM_SendFourLists)->Arg(250000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
