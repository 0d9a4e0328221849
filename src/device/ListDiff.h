#pragma once
// What a send would change on a camera: the PC's four lists against the camera's, per list, by
// plate. A plate only the PC has is added, one only the camera has is removed, one both have with
// another second field (Wiegand id-number or validity) is changed. No widgets.

#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "device/PcListIndex.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <span>
#include <vector>

struct ListChange {
    enum class Kind { Added, Removed, Changed };
    Kind kind = Kind::Added;
    QString plate;
    QString before;  // the camera's second field (removed and changed)
    QString after;   // the PC's second field (added and changed)
};

struct ListDifference {
    qsizetype added = 0;
    qsizetype removed = 0;
    qsizetype changed = 0;
    // The camera's lines are exactly those a send would write (same entries, same order).
    bool identical = true;
    // Filled only when asked for: added and changed in the PC's order, then removed in the camera's.
    std::vector<ListChange> changes;

    // No entry added, removed or changed; the order or repeated plates may still differ.
    bool sameEntries() const { return added == 0 && removed == 0 && changed == 0; }
};

using DeviceDifference = std::array<ListDifference, kDevicePageCount>;

// A line's plate is the text before the first separator, its second field the rest; when a plate
// appears more than once, its first line counts.
ListDifference CompareListLines(
    QChar separator, const QStringList& pcLines, const QStringList& cameraLines, bool keepChanges = false);
ListDifference CompareListLines(const PcListIndex& pc, const QStringList& cameraLines, bool keepChanges = false);
ListDifference CompareListLines(
    const PcListIndex& pc, std::span<const QStringView> cameraLines, bool keepChanges = false);
DeviceDifference CompareDeviceLines(const DeviceLines& pc, const DeviceLines& camera, bool keepChanges = false);
DeviceDifference CompareDeviceLines(const PcDeviceIndex& pc, const DeviceLines& camera, bool keepChanges = false);
// A camera's list as it arrived: the same result as its lines give, with the stretches it holds
// as the PC does compared as whole texts.
ListDifference CompareListLines(const PcListIndex& pc, const CameraListText& camera, bool keepChanges = false);
// A camera's lists as they arrived, compared without a string per line.
DeviceDifference CompareDeviceLines(const PcDeviceIndex& pc, const CameraListTexts& camera, bool keepChanges = false);
// The lines a send writes for each page.
DeviceLines SnapshotLines(const DeviceListSnapshot& lists);
bool IsIdentical(const DeviceDifference& difference);
// "added", "removed", "changed".
QString ChangeKindName(ListChange::Kind kind);
