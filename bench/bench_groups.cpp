// A send of 4 x 250,000 shared entries to a camera of a group with 4 x 10,000 entries of its own
// (half of them replacing shared plates), beside the same send to a camera without a group: what
// merging adds. Each iteration takes the lists as a send from the window does (a copy of the
// shared rows), merges the group's in (with the group) and sends them to an emulated camera on
// loopback.

#include "DeviceEmulator.h"
#include "device/DeviceTransfer.h"
#include "lists/MergedLists.h"

#include <benchmark/benchmark.h>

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

void sendOnce(benchmark::State& state, bool withGroup)
{
    EmulatorConfig config;
    config.password = kPassword;
    config.recordBodies = false;
    DeviceEmulator camera(config);
    if (!camera.start()) {
        state.SkipWithError("emulator did not start");
        return;
    }
    THostInfo device{QString::fromStdString(camera.hostText()), QStringLiteral("admin"), QString::fromLatin1(kPassword)};
    if (withGroup)
        device.group = QStringLiteral("Staff");
    const FourLists& shared = sharedLists();
    const FourLists& group = groupLists();
    size_t sent = 0;
    {
        HttpClient http;
        DeviceTransfer transfer(http, {});
        for (auto _ : state) {
            CameraListSet lists(shared);
            if (withGroup)
                lists.addGroup(QStringLiteral("Staff"), group);
            const SendAllResult result = transfer.SendToAll({device}, lists);
            if (result.devices.front().state != DeviceOutcome::State::Succeeded) {
                state.SkipWithError("send failed");
                break;
            }
            sent = 0;
            for (const ListRows& l : lists.forGroup(device.group))
                sent += l.size();
        }
    }
    state.counters["entries_sent"] = static_cast<double>(sent);
    camera.stop();
}

void BM_SendWithoutGroups(benchmark::State& state)
{
    sendOnce(state, false);
}

void BM_SendToGroupCamera(benchmark::State& state)
{
    sendOnce(state, true);
}

// The merge alone: four lists of 250,000 with four of 10,000.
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

// Interleaved, so a busy machine weighs on both sides alike.
BENCHMARK(BM_SendWithoutGroups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SendToGroupCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SendWithoutGroups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SendToGroupCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MergeGroupLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
