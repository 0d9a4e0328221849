#include "device/SendPreview.h"

#include <algorithm>
#include <mutex>
#include <thread>

std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const DeviceLines& pc, int parallel,
    bool keepChanges, const std::atomic_bool* cancel,
    const std::function<void(int index, const DevicePreview& preview)>& done)
{
    std::vector<DevicePreview> results(devices.size());
    std::atomic<size_t> next{0};
    std::mutex doneMutex;
    auto worker = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= devices.size())
                return;
            DevicePreview& result = results[i];
            if (cancel && cancel->load()) {
                result.report.failure.reason = FailureReason::Cancelled;
                result.report.failure.step = QStringLiteral("preview");
                result.report.failure.reasonText = ReasonText(FailureReason::Cancelled, HttpResponse());
            } else {
                HttpClient http;
                TransferEvents events;
                events.cancel = cancel;
                DeviceTransfer transfer(http, std::move(events));
                DeviceHeld held = transfer.ReadDeviceLists(devices[i]);
                result.ok = held.ok;
                result.report = held.report;
                if (held.ok)
                    result.difference = CompareDeviceLines(pc, held.lines, keepChanges);
            }
            if (done) {
                std::lock_guard lock(doneMutex);
                done(static_cast<int>(i), result);
            }
        }
    };
    const size_t workers = std::min<size_t>(static_cast<size_t>(std::max(parallel, 1)), devices.size());
    if (workers <= 1) {
        worker();
    } else {
        std::vector<std::thread> threads;
        threads.reserve(workers);
        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back(worker);
        for (std::thread& t : threads)
            t.join();
    }
    return results;
}
