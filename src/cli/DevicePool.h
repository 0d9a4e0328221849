#pragma once
// Runs one job per device on up to N worker threads. Every device gets an HTTP client and a
// cookie store of its own, so its requests go out in the same order as when it is served alone.

#include "device/DeviceTransfer.h"
#include "lists/HostInfo.h"

#include <QString>

#include <functional>
#include <vector>

struct DevicePoolCallbacks {
    // A failed request's message for devices[index]. Calls are serialized.
    std::function<void(int index, const QString& message)> message;
    // devices[index] is done; ok is the job's result. Calls are serialized.
    std::function<void(int index, bool ok)> done;
    // Called just before done with what the device's transfer reported (why it failed, the
    // entries that went over, the time it took). Calls are serialized.
    std::function<void(int index, bool ok, const DeviceReport& report)> reported;
};

// Serves the devices in order of their index, at most `parallel` at once (1 or more), and
// returns each device's result by index.
std::vector<bool> RunOnDevices(const std::vector<THostInfo>& devices, int parallel,
    const std::function<bool(DeviceTransfer& transfer, const THostInfo& device)>& job,
    const DevicePoolCallbacks& callbacks);
