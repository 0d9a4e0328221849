// A send of 4 x 250,000 shared entries to a camera of a group with 4 x 10,000 entries of its own
// (half of them replacing shared plates), beside the same send to a camera without a group: what
// merging adds. Each send takes the lists as a send from the window does (a copy of the shared
// rows, with the group's merged in for the group's camera) and sends them to an emulated camera on
// loopback.

#include "DeviceEmulator.h"
#include "device/DeviceTransfer.h"
#include "lists/MergedLists.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

const char* const kPassword = "bench-pw";
constexpr int kShared = 250000;
constexpr int kGroup = 10000;

FourLists makeLists(int perList, int firstNumber, const QString& tag)
{
    FourLists lists;
    const QString validity = QStringLiteral("20231220-20231221;00:00-23:59(1111111)");
    for (int page = 0; page < 4; ++page) {
        auto& l = lists[static_cast<size_t>(page)];
        l.reserve(static_cast<size_t>(perList));
        for (int i = 0; i < perList; ++i) {
            ListEntry e;
            e.first = QStringLiteral("K%1AB%2").arg(page).arg(firstNumber + i, 6, 10, QLatin1Char('0'));
            if (page == 0)
                e.second = QString::number(100000 + i);
            else if (i % 2 == 0)
                e.second = validity + tag;
            e.rowNumber = i + 1;
            l.push_back(std::move(e));
        }
    }
    return lists;
}

// The shared lists, and the group's: its first half the last shared plates (another second
// column), its second half plates of its own.
const FourLists& sharedLists()
{
    static const FourLists lists = makeLists(kShared, 0, {});
    return lists;
}

const FourLists& groupLists()
{
    static const FourLists lists = makeLists(kGroup, kShared - kGroup / 2, QStringLiteral("G"));
    return lists;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct SendTimes {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;  // of the sending thread: the PC's side, not the emulated camera's
};

// One whole send as the window makes it: the lists taken (and merged, for a group's camera), then
// sent. False when the camera did not take them.
bool sendOnce(DeviceTransfer& transfer, const THostInfo& device, SendTimes* times)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMs();
    CameraListSet lists(sharedLists());
    if (!device.group.isEmpty())
        lists.addGroup(device.group, groupLists());
    const SendAllResult result = transfer.SendToAll({device}, lists);
    const double cpu = threadCpuMs() - cpuStart;
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    if (times) {
        times->wallMs.push_back(wall.count());
        times->cpuMs.push_back(cpu);
    }
    return result.devices.front().state == DeviceOutcome::State::Succeeded;
}

// Both sends side by side: each iteration sends once without groups and once to the group's
// camera, in turn first, after one warm-up send of each (the first send of a process pays for
// pages and caches the others find ready). The medians of each side and their ratio are the
// figures; a busy machine weighs on both alike.
void BM_SendSideBySide(benchmark::State& state)
{
    EmulatorConfig config;
    config.password = kPassword;
    config.recordBodies = false;
    DeviceEmulator camera(config);
    if (!camera.start()) {
        state.SkipWithError("emulator did not start");
        return;
    }
    const THostInfo plain{
        QString::fromStdString(camera.hostText()), QStringLiteral("admin"), QString::fromLatin1(kPassword)};
    THostInfo grouped = plain;
    grouped.group = QStringLiteral("Staff");
    sharedLists();
    groupLists();
    SendTimes without;
    SendTimes with;
    {
        HttpClient http;
        DeviceTransfer transfer(http, {});
        if (!sendOnce(transfer, plain, nullptr) || !sendOnce(transfer, grouped, nullptr)) {
            state.SkipWithError("send failed");
            return;
        }
        bool groupFirst = false;
        for (auto _ : state) {
            const bool ok = groupFirst ? sendOnce(transfer, grouped, &with) && sendOnce(transfer, plain, &without)
                                       : sendOnce(transfer, plain, &without) && sendOnce(transfer, grouped, &with);
            if (!ok) {
                state.SkipWithError("send failed");
                break;
            }
            groupFirst = !groupFirst;
        }
    }
    camera.stop();
    const double wallWithout = median(without.wallMs);
    const double wallWith = median(with.wallMs);
    const double cpuWithout = median(without.cpuMs);
    const double cpuWith = median(with.cpuMs);
    state.counters["plain_ms"] = wallWithout;
    state.counters["group_ms"] = wallWith;
    state.counters["added_pct"] = wallWithout > 0 ? (wallWith / wallWithout - 1) * 100 : 0;
    state.counters["plain_cpu_ms"] = cpuWithout;
    state.counters["group_cpu_ms"] = cpuWith;
    state.counters["added_cpu_pct"] = cpuWithout > 0 ? (cpuWith / cpuWithout - 1) * 100 : 0;
}

// What a send to the group's camera adds before it writes: the group's rows taken in and the
// shared rows they replace found (1,000,000 lookups), beside the copy both sends take.
void BM_AddGroup(benchmark::State& state)
{
    const FourLists& shared = sharedLists();
    const FourLists& group = groupLists();
    for (auto _ : state) {
        CameraListSet lists(shared);
        lists.addGroup(QStringLiteral("Staff"), group);
        benchmark::DoNotOptimize(&lists);
    }
}

// The merged lists made as rows of their own, as the preview, the audit and the record of a send
// ask for them (the send itself does not): four lists of 250,000 with four of 10,000.
void BM_MergeGroupLists(benchmark::State& state)
{
    const FourLists& shared = sharedLists();
    const FourLists& group = groupLists();
    for (auto _ : state) {
        CameraListSet lists(shared);
        lists.addGroup(QStringLiteral("Staff"), group);
        benchmark::DoNotOptimize(&lists.forGroup(QStringLiteral("Staff")));
    }
}

// The copy both sends take, without the merge: what BM_AddGroup and BM_MergeGroupLists add is the
// merge's own.
void BM_CopySharedLists(benchmark::State& state)
{
    const FourLists& shared = sharedLists();
    for (auto _ : state) {
        CameraListSet lists(shared);
        benchmark::DoNotOptimize(&lists.shared());
    }
}

BENCHMARK(BM_SendSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_CopySharedLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AddGroup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MergeGroupLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
