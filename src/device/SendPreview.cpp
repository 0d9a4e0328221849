#include "device/SendPreview.h"

#include "process/ParallelRun.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>

namespace {

using Done = std::function<void(int index, const DevicePreview& preview)>;

// indexGroup makes the PC's side of the comparison for a group's cameras (the empty group: those
// without one); it runs once per group, on a thread of its own beside the first downloads, and
// every camera's comparison then only reads what it made.
std::vector<DevicePreview> previewSend(const std::vector<THostInfo>& devices,
    const std::function<PcDeviceIndex(const QString& group)>& indexGroup, int parallel, bool keepChanges,
    const std::atomic_bool* cancel, const Done& done, std::chrono::milliseconds timeLimit, const DeviceStarted& started)
{
    std::vector<DevicePreview> results(devices.size());
    std::mutex doneMutex;
    // The devices' groups, letter case ignored, and each device's among them.
    QStringList groups;
    std::vector<size_t> groupOf(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        const QString key = devices[i].group.toLower();
        qsizetype at = groups.indexOf(key);
        if (at < 0) {
            at = groups.size();
            groups.append(key);
        }
        groupOf[i] = static_cast<size_t>(at);
    }
    // Where no thread can be had, the first comparison makes it.
    std::vector<std::shared_future<PcDeviceIndex>> indexing;
    indexing.reserve(static_cast<size_t>(groups.size()));
    for (const QString& group : std::as_const(groups)) {
        indexing.push_back(std::async(std::launch::async | std::launch::deferred, [&indexGroup, group] {
            return indexGroup(group);
        }).share());
    }
    // Comparing is work for a core: more comparisons at once than there are cores only evict each
    // other's indexes from the cache, while the downloads (mostly waiting) go on regardless.
    std::counting_semaphore<> comparing(std::max(1U, std::thread::hardware_concurrency()));
    struct Held {
        std::counting_semaphore<>& s;
        explicit Held(std::counting_semaphore<>& semaphore)
            : s(semaphore)
        {
            s.acquire();
        }
        ~Held() { s.release(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    };
    const auto finish = [&](size_t i) {
        if (done) {
            std::lock_guard lock(doneMutex);
            done(static_cast<int>(i), results[i]);
        }
    };
    // The lists of a camera not compared yet, each compared on its own (a core held).
    const auto comparePages
        = [&](size_t i, const DeviceHeldTexts& held, const std::array<bool, kDevicePageCount>& compared) {
              const PcDeviceIndex& pc = indexing[groupOf[i]].get();
              for (size_t page = 0; page < compared.size(); ++page)
                  if (!compared[page])
                      results[i].difference[page] = CompareListLines(pc.lists[page], held.lists[page], keepChanges);
          };
    // The same with a core waited for, then the camera is done.
    const auto compareRest
        = [&](size_t i, const DeviceHeldTexts& held, const std::array<bool, kDevicePageCount>& compared) {
              if (held.ok) {
                  const Held core(comparing);
                  comparePages(i, held, compared);
              }
              finish(i);
          };
    // Cameras that arrived before the PC's side was ready: their texts wait here, so that their
    // workers go on to the next cameras instead of idling. At most `parallel` of them, which bounds
    // the texts held to twice what the downloads hold.
    struct Waiting {
        size_t index;
        DeviceHeldTexts held;
        std::array<bool, kDevicePageCount> compared;
    };
    std::mutex waitingMutex;
    std::deque<Waiting> waiting;
    const auto indexReady
        = [&](size_t i) { return indexing[groupOf[i]].wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    // The first waiting camera whose group's side is ready.
    const auto takeWaiting = [&]() -> std::optional<Waiting> {
        std::lock_guard lock(waitingMutex);
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (!indexReady(it->index))
                continue;
            Waiting w = std::move(*it);
            waiting.erase(it);
            return w;
        }
        return std::nullopt;
    };
    // Cameras left waiting are compared by whichever worker finds their PC's side ready first,
    // before it starts another download, and only with a core free: a worker that would wait for
    // one downloads its next camera instead (what is still waiting at the end is compared then).
    const auto compareWaiting = [&] {
        while (comparing.try_acquire()) {
            std::optional<Waiting> w = takeWaiting();
            if (w && w->held.ok)
                comparePages(w->index, w->held, w->compared);
            comparing.release();
            if (!w)
                return;
            finish(w->index);
        }
    };
    RunInParallel(devices.size(), parallel, [&](size_t i) {
        compareWaiting();
        DevicePreview& result = results[i];
        if (cancel && cancel->load()) {
            result.report.failure = CancelledBefore(QStringLiteral("preview"));
            finish(i);
            return;
        }
        HttpClient http;
        if (started)
            http.setActivity(started(static_cast<int>(i)));
        TransferEvents events;
        events.cancel = cancel;
        DeviceTransfer transfer(http, std::move(events));
        transfer.limitTime(timeLimit);
        // Each worker reads the index through a copy of its own, as shared futures are meant to be.
        const std::shared_future<PcDeviceIndex> pcIndex = indexing[groupOf[i]];
        // Once the PC's side is ready, each list is compared as soon as it is in, while its
        // text is still in the cache, and is not kept; the first cameras' lists wait for it.
        std::array<bool, kDevicePageCount> compared{};
        DeviceHeldTexts held = transfer.ReadDeviceListTexts(devices[i], [&](size_t page, const CameraListText& list) {
            if (pcIndex.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
            const Held core(comparing);
            result.difference[page] = CompareListLines(pcIndex.get().lists[page], list, keepChanges);
            compared[page] = true;
            return true;
        });
        result.ok = held.ok;
        result.report = held.report;
        // A camera that failed part-way says nothing of its lists.
        if (!held.ok)
            result.difference = DeviceDifference();
        if (held.ok && !indexReady(i)) {
            std::unique_lock lock(waitingMutex);
            if (waiting.size() < static_cast<size_t>(std::max(parallel, 1))) {
                waiting.push_back({i, std::move(held), compared});
                return;
            }
        }
        compareRest(i, held, compared);
        compareWaiting();
    });
    // Those still waiting once every download is over, side by side.
    std::vector<Waiting> left(std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
    waiting.clear();
    RunInParallel(left.size(), parallel, [&](size_t k) { compareRest(left[k].index, left[k].held, left[k].compared); });
    return results;
}

}  // namespace

std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const DeviceLines& pc, int parallel,
    bool keepChanges, const std::atomic_bool* cancel, const Done& done, std::chrono::milliseconds timeLimit,
    const DeviceStarted& started)
{
    return previewSend(
        devices, [&pc](const QString&) { return PcDeviceIndex(pc); }, parallel, keepChanges, cancel, done, timeLimit,
        started);
}

std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists,
    int parallel, bool keepChanges, const std::atomic_bool* cancel, const Done& done,
    std::chrono::milliseconds timeLimit, const DeviceStarted& started)
{
    return previewSend(
        devices, [&lists](const QString&) { return PcDeviceIndex(lists); }, parallel, keepChanges, cancel, done,
        timeLimit, started);
}

std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const CameraListSet& lists, int parallel,
    bool keepChanges, const std::atomic_bool* cancel, const Done& done, std::chrono::milliseconds timeLimit,
    const DeviceStarted& started)
{
    return previewSend(
        devices, [&lists](const QString& group) { return PcDeviceIndex(lists.forGroup(group)); }, parallel, keepChanges,
        cancel, done, timeLimit, started);
}

std::vector<DevicePreview> PreviewSendIndexing(const std::vector<THostInfo>& devices,
    const std::function<PcDeviceIndex()>& indexPc, int parallel, bool keepChanges, const std::atomic_bool* cancel,
    const Done& done, std::chrono::milliseconds timeLimit, const DeviceStarted& started)
{
    return previewSend(
        devices, [&indexPc](const QString&) { return indexPc(); }, parallel, keepChanges, cancel, done, timeLimit,
        started);
}

std::vector<DevicePreview> PreviewSendIndexingGroups(const std::vector<THostInfo>& devices,
    const std::function<PcDeviceIndex(const QString& group)>& indexGroup, int parallel, bool keepChanges,
    const std::atomic_bool* cancel, const Done& done, std::chrono::milliseconds timeLimit, const DeviceStarted& started)
{
    return previewSend(devices, indexGroup, parallel, keepChanges, cancel, done, timeLimit, started);
}
