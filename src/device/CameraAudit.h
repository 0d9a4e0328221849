#pragma once
// The audit of the cameras: each camera's four lists downloaded and compared with the PC's by the
// send preview's comparison, then, when asked, a send to exactly the cameras that differ. Each
// camera's result becomes one transfer-log line (direction "audit"), all lines of one audit with
// the audit's start time, so the last audit can be found again. No widgets.

#include "device/DeviceTransfer.h"
#include "device/ListDiff.h"
#include "device/SendPreview.h"
#include "lists/LocalClock.h"
#include "storage/TransferLog.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

enum class AuditState { InStep, Differs, Failed, Repaired };

struct CameraAuditResult {
    AuditState state = AuditState::Failed;
    DeviceDifference difference;  // counts only (no entries); valid unless Failed
    DeviceReport report;          // the downloads': why they failed, entries per list the camera holds
    bool repairTried = false;
    DeviceReport repair;  // the repair's send, when one was tried
};

struct AuditOptions {
    int parallel = 1;
    std::chrono::milliseconds maxTime{0};  // per camera, for the comparison and again for a repair
    bool repair = false;
    SendOptions send;  // keeping and checking of a repair's send
    // Each camera's audit line (and a repair's send line) as soon as its result is known.
    const TransferLog* log = nullptr;
    const std::atomic_bool* cancel = nullptr;
    // A camera's final result (after its repair, if any); calls are serialized, on worker threads.
    std::function<void(int index, const CameraAuditResult& result)> done;
    // A camera's comparison has started: where its client counts the bytes it moves.
    DeviceStarted started;
};

// "in-step", "differs", "failed", "repaired": the log's result words and the JSON states.
QString AuditStateWord(AuditState state);

// Compares every camera (up to options.parallel at once), then sends to those that differ when
// options.repair is set; cameras in step and cameras that failed are never written to.
std::vector<CameraAuditResult> RunAudit(const std::vector<THostInfo>& devices, const DeviceListSnapshot& lists,
    const AuditOptions& options, const QDateTime& auditTime = LocalNow());
// The same with the PC's lists read by readLists on a thread of its own while the first cameras
// download. When it gives none (they could not be read), no camera's result is logged, passed to
// options.done or repaired, and none is returned.
using AuditListsReader = std::function<std::optional<DeviceListSnapshot>()>;
std::optional<std::vector<CameraAuditResult>> RunAudit(const std::vector<THostInfo>& devices,
    const AuditListsReader& readLists, const AuditOptions& options, const QDateTime& auditTime = LocalNow());
// The same with each camera compared with (and repaired to) the lists of its group.
using AuditCameraListsReader = std::function<std::optional<CameraListSet>()>;
std::optional<std::vector<CameraAuditResult>> RunAudit(const std::vector<THostInfo>& devices,
    const AuditCameraListsReader& readLists, const AuditOptions& options, const QDateTime& auditTime = LocalNow());
std::vector<CameraAuditResult> RunAudit(const std::vector<THostInfo>& devices, const CameraListSet& lists,
    const AuditOptions& options, const QDateTime& auditTime = LocalNow());

// A camera's audit line for the transfer log.
TransferLogEntry MakeAuditLogEntry(const THostInfo& device, const QDateTime& auditTime, const CameraAuditResult& r);
// Per list that differs, "white: 1 added, 0 removed, 2 changed", joined by "; ".
QString AuditDifferenceText(const DeviceDifference& difference);

// The last audit in the log: its start time, cameras and those still differing (a camera's later
// line of the same audit, e.g. repaired by a send from the window, replaces its earlier one).
struct LastAudit {
    QDateTime time;
    int cameras = 0;
    int differing = 0;
};
std::optional<LastAudit> FindLastAudit(const std::vector<TransferLogEntry>& entries);
// "2 cameras differed at the audit of 2026-12-16 06:00; Transfer > Compare with cameras"; empty
// when none differed.
QString LastAuditNotice(const LastAudit& audit);
