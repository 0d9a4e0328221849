#include "cli/DevicePool.h"

#include "device/HttpClient.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <thread>

std::vector<bool> RunOnDevices(const std::vector<THostInfo>& devices, int parallel,
    const std::function<bool(DeviceTransfer& transfer, const THostInfo& device)>& job,
    const DevicePoolCallbacks& callbacks)
{
    std::vector<char> results(devices.size(), 0);
    std::atomic<size_t> next{0};
    std::mutex callbackMutex;

    auto worker = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= devices.size())
                return;
            const int index = static_cast<int>(i);
            HttpClient http;
            TransferEvents events;
            events.error = [&](const QString& message) {
                if (!callbacks.message)
                    return;
                std::lock_guard lock(callbackMutex);
                callbacks.message(index, message);
            };
            DeviceTransfer transfer(http, std::move(events));
            QElapsedTimer timer;
            timer.start();
            const bool ok = job(transfer, devices[i]);
            results[i] = ok ? 1 : 0;
            if (callbacks.reported) {
                DeviceReport report = transfer.lastReport();
                report.durationMs = timer.elapsed();
                std::lock_guard lock(callbackMutex);
                callbacks.reported(index, ok, report);
            }
            if (callbacks.done) {
                std::lock_guard lock(callbackMutex);
                callbacks.done(index, ok);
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
    return std::vector<bool>(results.begin(), results.end());
}
