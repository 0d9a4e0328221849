#include "device/ListDiff.h"

#include <QHash>
#include <QStringView>

#include <vector>

namespace {

struct SplitLine {
    QStringView plate;
    QStringView second;
};

SplitLine splitLine(QStringView line, QChar separator)
{
    const qsizetype at = line.indexOf(separator);
    if (at < 0)
        return {line, {}};
    return {line.first(at), line.sliced(at + 1)};
}

quint64 plateHash(QStringView plate)
{
    // FNV-1a over the UTF-16 units: plates are short, and this keeps a million lookups cheap.
    quint64 h = 14695981039346656037ULL;
    for (const QChar c : plate) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return h ^ (h >> 29);
}

// The first line of each plate of a list, by plate: open addressing over line numbers, the
// plates kept as views into the lines (which outlive the index).
class PlateIndex
{
public:
    PlateIndex(const QStringList& lines, QChar separator)
    {
        const size_t n = static_cast<size_t>(lines.size());
        size_t capacity = 16;
        while (capacity < n * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, -1);
        m_plates.reserve(n);
        m_first.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            m_plates.push_back(splitLine(lines[static_cast<qsizetype>(i)], separator).plate);
            size_t slot = plateHash(m_plates[i]) & m_mask;
            for (;;) {
                const qint64 at = m_slots[slot];
                if (at < 0) {
                    m_slots[slot] = static_cast<qint64>(i);
                    m_first[i] = 1;
                    break;
                }
                if (m_plates[static_cast<size_t>(at)] == m_plates[i])
                    break;
                slot = (slot + 1) & m_mask;
            }
        }
    }

    // The line of the plate's first occurrence, or -1.
    qint64 find(QStringView plate) const
    {
        size_t slot = plateHash(plate) & m_mask;
        for (;;) {
            const qint64 at = m_slots[slot];
            if (at < 0 || m_plates[static_cast<size_t>(at)] == plate)
                return at;
            slot = (slot + 1) & m_mask;
        }
    }
    bool isFirst(size_t line) const { return m_first[line] != 0; }

private:
    std::vector<qint64> m_slots;
    std::vector<QStringView> m_plates;
    std::vector<char> m_first;
    size_t m_mask = 0;
};

}  // namespace

ListDifference CompareListLines(
    QChar separator, const QStringList& pcLines, const QStringList& cameraLines, bool keepChanges)
{
    ListDifference diff;
    diff.identical = pcLines == cameraLines;
    if (diff.identical)
        return diff;
    // One index, of the camera's plates (first line of each). A camera line is "used" once a PC
    // line of its plate was met, so a plate the PC repeats counts once.
    const qsizetype cameraCount = cameraLines.size();
    const PlateIndex camera(cameraLines, separator);
    std::vector<char> used(static_cast<size_t>(cameraCount), 0);
    // Plates only the PC has; usually few, so their own index stays small.
    QHash<QStringView, char> added;
    for (const QString& line : pcLines) {
        const SplitLine pc = splitLine(line, separator);
        const qint64 found = camera.find(pc.plate);
        if (found < 0) {
            if (added.contains(pc.plate))
                continue;
            added.insert(pc.plate, 1);
            ++diff.added;
            if (keepChanges)
                diff.changes.push_back({ListChange::Kind::Added, pc.plate.toString(), {}, pc.second.toString()});
            continue;
        }
        char& once = used[static_cast<size_t>(found)];
        if (once)
            continue;
        once = 1;
        const SplitLine held = splitLine(cameraLines[found], separator);
        if (held.second != pc.second) {
            ++diff.changed;
            if (keepChanges)
                diff.changes.push_back(
                    {ListChange::Kind::Changed, pc.plate.toString(), held.second.toString(), pc.second.toString()});
        }
    }
    // In the camera's order.
    for (qsizetype i = 0; i < cameraCount; ++i) {
        if (!camera.isFirst(static_cast<size_t>(i)) || used[static_cast<size_t>(i)])
            continue;
        ++diff.removed;
        if (keepChanges) {
            const SplitLine held = splitLine(cameraLines[i], separator);
            diff.changes.push_back({ListChange::Kind::Removed, held.plate.toString(), held.second.toString(), {}});
        }
    }
    return diff;
}

DeviceDifference CompareDeviceLines(const DeviceLines& pc, const DeviceLines& camera, bool keepChanges)
{
    DeviceDifference diff;
    for (size_t p = 0; p < diff.size(); ++p)
        diff[p] = CompareListLines(QLatin1Char(DeviceListSeparators[p]), pc[p], camera[p], keepChanges);
    return diff;
}

DeviceLines SnapshotLines(const DeviceListSnapshot& lists)
{
    DeviceLines lines;
    for (size_t p = 0; p < lines.size(); ++p)
        lines[p] = DeviceFormat::DeviceLines(static_cast<int>(p), lists[p]);
    return lines;
}

bool IsIdentical(const DeviceDifference& difference)
{
    for (const ListDifference& d : difference)
        if (!d.identical)
            return false;
    return true;
}

QString ChangeKindName(ListChange::Kind kind)
{
    switch (kind) {
    case ListChange::Kind::Added: return QStringLiteral("added");
    case ListChange::Kind::Removed: return QStringLiteral("removed");
    case ListChange::Kind::Changed: return QStringLiteral("changed");
    }
    return {};
}
