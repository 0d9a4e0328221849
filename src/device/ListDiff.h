#pragma once
// What a send would change on a camera: the PC's four lists against the camera's, per list, by
// plate. A plate only the PC has is added, one only the camera has is removed, one both have with
// another second field (Wiegand id-number or validity) is changed. No widgets.

#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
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
using DeviceLines = std::array<QStringList, kDevicePageCount>;

// The PC's lines of one list by plate (the first line of each plate), built once and then only
// read, so the comparisons of many cameras at once share it. Holds (shares) the lines themselves.
class PcListIndex
{
public:
    PcListIndex() = default;
    PcListIndex(QChar separator, QStringList lines);

    QChar separator() const { return m_separator; }
    const QStringList& lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    QStringView plate(qsizetype line) const { return m_plates[static_cast<size_t>(line)]; }
    // The text after the plate's separator; empty without one.
    QStringView second(qsizetype line) const;
    // The line is its plate's first.
    bool isFirst(qsizetype line) const { return m_first[static_cast<size_t>(line)] != 0; }
    // The line of the plate's first occurrence, or -1.
    qsizetype find(QStringView plate) const;

private:
    QChar m_separator;
    QStringList m_lines;
    std::vector<QStringView> m_plates;  // views into m_lines
    std::vector<char> m_first;
    std::vector<qint32> m_slots;  // open addressing over line numbers, -1 empty
    size_t m_mask = 0;
};

// The PC's four lists, indexed.
struct PcDeviceIndex {
    PcDeviceIndex() = default;
    explicit PcDeviceIndex(const DeviceLines& pc);
    std::array<PcListIndex, kDevicePageCount> lists;
};

// A line's plate is the text before the first separator, its second field the rest; when a plate
// appears more than once, its first line counts.
ListDifference CompareListLines(
    QChar separator, const QStringList& pcLines, const QStringList& cameraLines, bool keepChanges = false);
ListDifference CompareListLines(const PcListIndex& pc, const QStringList& cameraLines, bool keepChanges = false);
DeviceDifference CompareDeviceLines(const DeviceLines& pc, const DeviceLines& camera, bool keepChanges = false);
DeviceDifference CompareDeviceLines(const PcDeviceIndex& pc, const DeviceLines& camera, bool keepChanges = false);
// The lines a send writes for each page.
DeviceLines SnapshotLines(const DeviceListSnapshot& lists);
bool IsIdentical(const DeviceDifference& difference);
// "added", "removed", "changed".
QString ChangeKindName(ListChange::Kind kind);
