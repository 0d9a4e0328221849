// A send of 4 x 250,000 shared entries to a camera of a group with 4 x 10,000 entries of its own
// (half of them replacing shared plates), beside the same send to a camera without a group: what
// merging adds. Each send takes the lists as a send from the window does (a copy of the shared
// rows, with the group's merged in for the group's camera) and sends them to an emulated camera of
// its own on loopback.

#include "DeviceEmulator.h"
#include "device/DeviceTransfer.h"
#include "lists/MergedLists.h"
#include "process/HeapSetup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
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

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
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
    std::vector<double> cpuMs;      // of the sending thread: the PC's side alone
    std::vector<double> processMs;  // of the whole program: the PC's side and the emulated camera's
};

// One whole send as the window makes it: the lists taken (and merged, for a group's camera), then
// sent. False when the camera did not take them.
bool sendOnce(DeviceTransfer& transfer, const THostInfo& device, SendTimes* times)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    CameraListSet lists(sharedLists());
    if (!device.group.isEmpty())
        lists.addGroup(device.group, groupLists());
    const SendAllResult result = transfer.SendToAll({device}, lists);
    const double cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    const double process = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    if (times) {
        times->wallMs.push_back(wall.count());
        times->cpuMs.push_back(cpu);
        times->processMs.push_back(process);
    }
    return result.devices.front().state == DeviceOutcome::State::Succeeded;
}

// What the group adds in percent: the medians' ratio, and the median of the ratios of the two
// sends of each round (next to each other in time, so a load that comes and goes weighs on both).
void addedPercent(
    benchmark::State& state, const char* name, const std::vector<double>& without, const std::vector<double>& with)
{
    const double plain = median(without);
    state.counters[std::string("plain_") + name] = plain;
    state.counters[std::string("group_") + name] = median(with);
    state.counters[std::string("added_pct_") + name] = plain > 0 ? (median(with) / plain - 1) * 100 : 0;
    std::vector<double> rounds;
    for (size_t i = 0; i < without.size() && i < with.size(); ++i)
        if (without[i] > 0)
            rounds.push_back((with[i] / without[i] - 1) * 100);
    state.counters[std::string("added_pct_") + name + "_rounds"] = median(rounds);
}

// Both sends side by side: each iteration sends once without groups and once to the group's
// camera, in turn first, after one warm-up send of each (the first send of a process pays for
// pages and caches the others find ready). The medians of each side and what the group adds are
// the figures, in milliseconds: wall (what the operator waits), cpu (the sending thread, the PC's
// work) and process (with the emulated camera's).
void BM_SendSideBySide(benchmark::State& state)
{
    EmulatorConfig config;
    config.password = kPassword;
    config.recordBodies = false;
    // Each camera takes every list in and lets it go: one program holds the PC and both cameras,
    // and lists kept in its one heap, a little longer for the group's camera, would make the
    // allocator's doing, not the send's, part of the figures.
    config.ignoreUpload = "*";
    // A camera for each side, as on a site: each receives the same lists send after send.
    DeviceEmulator plainCamera(config);
    DeviceEmulator groupCamera(config);
    if (!plainCamera.start() || !groupCamera.start()) {
        state.SkipWithError("emulator did not start");
        return;
    }
    const THostInfo plain{
        QString::fromStdString(plainCamera.hostText()), QStringLiteral("admin"), QString::fromLatin1(kPassword)};
    const THostInfo grouped{QString::fromStdString(groupCamera.hostText()), QStringLiteral("admin"),
        QString::fromLatin1(kPassword), {}, {}, true, QStringLiteral("Staff")};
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
    plainCamera.stop();
    groupCamera.stop();
    addedPercent(state, "wall", without.wallMs, with.wallMs);
    addedPercent(state, "cpu", without.cpuMs, with.cpuMs);
    addedPercent(state, "process", without.processMs, with.processMs);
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

BENCHMARK(BM_SendSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_CopySharedLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AddGroup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MergeGroupLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    // As the window's and kova-list-cli's own mains set the heap up: the copies of the lists and
    // the lines of a send are large blocks, and how the heap serves them is part of what a send
    // costs.
    PrepareHeapForLargeLists();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
