#include "device/SendPreview.h"

#include "process/ParallelRun.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <mutex>
#include <semaphore>
#include <thread>

namespace {

using Done = std::function<void(int index, const DevicePreview& preview)>;

// indexPc makes the PC's side of the comparison; it runs once, on a thread of its own beside the
// first downloads, and every camera's comparison then only reads what it made.
std::vector<DevicePreview> previewSend(const std::vector<THostInfo>& devices,
    const std::function<PcDeviceIndex()>& indexPc, int parallel, bool keepChanges, const std::atomic_bool* cancel,
    const Done& done, std::chrono::milliseconds timeLimit, const DeviceStarted& started)
{
    std::vector<DevicePreview> results(devices.size());
    std::mutex doneMutex;
    // Where no thread can be had, the first comparison makes it.
    const std::shared_future<PcDeviceIndex> pcIndexing
        = std::async(std::launch::async | std::launch::deferred, indexPc).share();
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
    RunInParallel(devices.size(), parallel, [&](size_t i) {
        DevicePreview& result = results[i];
        if (cancel && cancel->load()) {
            result.report.failure = CancelledBefore(QStringLiteral("preview"));
        } else {
            HttpClient http;
            if (started)
                http.setActivity(started(static_cast<int>(i)));
            TransferEvents events;
            events.cancel = cancel;
            DeviceTransfer transfer(http, std::move(events));
            transfer.limitTime(timeLimit);
            // Each worker reads the index through a copy of its own, as shared futures are meant to be.
            const std::shared_future<PcDeviceIndex> pcIndex = pcIndexing;
            // Once the PC's side is ready, each list is compared as soon as it is in, while its
            // text is still in the cache, and is not kept; the first cameras' lists wait for it.
            std::array<bool, kDevicePageCount> compared{};
            const DeviceHeldTexts held
                = transfer.ReadDeviceListTexts(devices[i], [&](size_t page, const CameraListText& list) {
                      if (pcIndex.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                          return false;
                      const Held core(comparing);
                      result.difference[page] = CompareListLines(pcIndex.get().lists[page], list.lines, keepChanges);
                      compared[page] = true;
                      return true;
                  });
            result.ok = held.ok;
            result.report = held.report;
            // A camera that failed part-way says nothing of its lists.
            if (!held.ok)
                result.difference = DeviceDifference();
            if (held.ok) {
                const PcDeviceIndex& pc = pcIndex.get();
                const Held core(comparing);
                for (size_t page = 0; page < compared.size(); ++page)
                    if (!compared[page])
                        result.difference[page] = CompareListLines(pc.lists[page], held.lists[page].lines, keepChanges);
            }
        }
        if (done) {
            std::lock_guard lock(doneMutex);
            done(static_cast<int>(i), result);
        }
    });
    return results;
}

}  // namespace

std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const DeviceLines& pc, int parallel,
    bool keepChanges, const std::atomic_bool* cancel, const Done& done, std::chrono::milliseconds timeLimit,
    const DeviceStarted& started)
{
    return previewSend(
        devices, [&pc] { return PcDeviceIndex(pc); }, parallel, keepChanges, cancel, done, timeLimit, started);
}

std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists,
    int parallel, bool keepChanges, const std::atomic_bool* cancel, const Done& done,
    std::chrono::milliseconds timeLimit, const DeviceStarted& started)
{
    return previewSend(
        devices, [&lists] { return PcDeviceIndex(lists); }, parallel, keepChanges, cancel, done, timeLimit, started);
}

std::vector<DevicePreview> PreviewSendIndexing(const std::vector<THostInfo>& devices,
    const std::function<PcDeviceIndex()>& indexPc, int parallel, bool keepChanges, const std::atomic_bool* cancel,
    const Done& done, std::chrono::milliseconds timeLimit, const DeviceStarted& started)
{
    return previewSend(devices, indexPc, parallel, keepChanges, cancel, done, timeLimit, started);
}
