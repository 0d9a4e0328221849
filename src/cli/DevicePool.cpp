/*
 * Runs the caller's job once per device through RunInParallel, each device with its own HttpClient
 * and DeviceTransfer. Error messages, reports and done notices reach the callbacks under one
 * mutex, so no two callbacks run at once.
 */
#include "cli/DevicePool.h"

#include "device/HttpClient.h"
#include "process/ParallelRun.h"

#include <QElapsedTimer>

#include <mutex>

std::vector<bool> RunOnDevices(const std::vector<THostInfo>& devices, int parallel,
    const std::function<bool(DeviceTransfer& transfer, const THostInfo& device)>& job,
    const DevicePoolCallbacks& callbacks)
{
    // This holds one char per device rather than a vector<bool>, because workers write their own
    // slots at the same time and packed bits would share bytes.
    std::vector<char> results(devices.size(), 0);
    std::mutex callbackMutex;
    RunInParallel(devices.size(), parallel, [&](size_t i) {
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
            // The timer covers only the job, so its elapsed time replaces whatever duration the
            // transfer's report held.
            DeviceReport report = transfer.lastReport();
            report.durationMs = timer.elapsed();
            std::lock_guard lock(callbackMutex);
            callbacks.reported(index, ok, report);
        }
        if (callbacks.done) {
            std::lock_guard lock(callbackMutex);
            callbacks.done(index, ok);
        }
    });

    return std::vector<bool>(results.begin(), results.end());
}
