#pragma once
// What a send would change on each of several cameras: their lists downloaded in parallel (each
// camera on a client of its own, the same requests as a receive), compared with the PC's. Nothing
// is written anywhere. No widgets.

#include "device/DataActivity.h"
#include "device/DeviceTransfer.h"
#include "device/ListDiff.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

// A camera's work has started (on a worker thread); its client counts the bytes it moves into the
// counter returned (none: not counted), for a progress box's stall display.
using DeviceStarted = std::function<DataActivity*(int index)>;

struct DevicePreview {
    bool ok = false;  // the four lists arrived
    DeviceDifference difference;
    DeviceReport report;  // why it failed; entries per list the camera holds
};

// Up to `parallel` cameras at once; done(index) is called, one call at a time, as each ends (on a
// worker thread). keepChanges: the entries themselves, not only the counts. A set cancel flag ends
// the requests under way and leaves the rest untried (reason cancelled). timeLimit: what each
// camera gets for all its requests (zero: no limit).
std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const DeviceLines& pc, int parallel,
    bool keepChanges, const std::atomic_bool* cancel = nullptr,
    const std::function<void(int index, const DevicePreview& preview)>& done = {},
    std::chrono::milliseconds timeLimit = std::chrono::milliseconds(0), const DeviceStarted& started = {});
// The same from the PC's entries: the lines a send would write are made and indexed on a thread of
// their own while the first cameras download.
std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists,
    int parallel, bool keepChanges, const std::atomic_bool* cancel = nullptr,
    const std::function<void(int index, const DevicePreview& preview)>& done = {},
    std::chrono::milliseconds timeLimit = std::chrono::milliseconds(0), const DeviceStarted& started = {});
// The same, each camera compared with the lists of its group (CameraListSet::forGroup), each
// group's side made once.
std::vector<DevicePreview> PreviewSend(const std::vector<THostInfo>& devices, const CameraListSet& lists, int parallel,
    bool keepChanges, const std::atomic_bool* cancel = nullptr,
    const std::function<void(int index, const DevicePreview& preview)>& done = {},
    std::chrono::milliseconds timeLimit = std::chrono::milliseconds(0), const DeviceStarted& started = {});
// The same with the PC's side made by indexPc, once, on a thread of its own beside the first
// downloads (so the PC's lists may still be read there while the cameras answer).
std::vector<DevicePreview> PreviewSendIndexing(const std::vector<THostInfo>& devices,
    const std::function<PcDeviceIndex()>& indexPc, int parallel, bool keepChanges,
    const std::atomic_bool* cancel = nullptr,
    const std::function<void(int index, const DevicePreview& preview)>& done = {},
    std::chrono::milliseconds timeLimit = std::chrono::milliseconds(0), const DeviceStarted& started = {});
// The same with each group's side made by indexGroup (given the group's name in lower case, empty
// for the cameras without a group), once per group.
std::vector<DevicePreview> PreviewSendIndexingGroups(const std::vector<THostInfo>& devices,
    const std::function<PcDeviceIndex(const QString& group)>& indexGroup, int parallel, bool keepChanges,
    const std::atomic_bool* cancel = nullptr,
    const std::function<void(int index, const DevicePreview& preview)>& done = {},
    std::chrono::milliseconds timeLimit = std::chrono::milliseconds(0), const DeviceStarted& started = {});
