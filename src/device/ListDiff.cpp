#include "device/ListDiff.h"

#include <QHash>
#include <QStringView>

#include <iterator>
#include <utility>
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

}  // namespace

PcListIndex::PcListIndex(QChar separator, QStringList lines)
    : m_separator(separator)
    , m_lines(std::move(lines))
{
    const size_t n = static_cast<size_t>(m_lines.size());
    size_t capacity = 16;
    while (capacity < n * 2)
        capacity *= 2;
    m_mask = capacity - 1;
    m_slots.assign(capacity, -1);
    m_plates.reserve(n);
    m_first.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        m_plates.push_back(splitLine(m_lines[static_cast<qsizetype>(i)], separator).plate);
        size_t slot = plateHash(m_plates[i]) & m_mask;
        for (;;) {
            const qint32 at = m_slots[slot];
            if (at < 0) {
                m_slots[slot] = static_cast<qint32>(i);
                m_first[i] = 1;
                break;
            }
            if (m_plates[static_cast<size_t>(at)] == m_plates[i])
                break;
            slot = (slot + 1) & m_mask;
        }
    }
}

qsizetype PcListIndex::find(QStringView plate) const
{
    size_t slot = plateHash(plate) & m_mask;
    for (;;) {
        const qint32 at = m_slots[slot];
        if (at < 0 || m_plates[static_cast<size_t>(at)] == plate)
            return at;
        slot = (slot + 1) & m_mask;
    }
}

QStringView PcListIndex::second(qsizetype line) const
{
    const QString& text = m_lines[line];
    const qsizetype plateSize = m_plates[static_cast<size_t>(line)].size();
    return plateSize < text.size() ? QStringView(text).sliced(plateSize + 1) : QStringView();
}

PcDeviceIndex::PcDeviceIndex(const DeviceLines& pc)
{
    for (size_t p = 0; p < lists.size(); ++p)
        lists[p] = PcListIndex(QLatin1Char(DeviceListSeparators[p]), pc[p]);
}

namespace {

// The lists differ somewhere. One walk over the camera's lines, each looked up among the PC's
// plates; the walk marks which of the PC's plates the camera holds, so a plate the camera repeats
// counts once and what is left unmarked is added.
ListDifference compareDiffering(const PcListIndex& pc, const QStringList& cameraLines, bool keepChanges)
{
    enum : char { Unmet, Same, Changed };
    ListDifference diff;
    diff.identical = false;
    const qsizetype pcCount = pc.size();
    std::vector<char> met(static_cast<size_t>(pcCount), Unmet);
    std::vector<qint32> heldAt;  // per PC line, the camera line of its plate, for the entries
    if (keepChanges)
        heldAt.assign(static_cast<size_t>(pcCount), -1);
    // Plates only the camera has; usually few, so their own index stays small.
    QHash<QStringView, char> onlyCamera;
    std::vector<ListChange> removed;
    // A camera mostly holds the PC's lines in the PC's order, with a few missing or added: the
    // line after the last one found is tried before the index.
    qsizetype next = 0;
    const qsizetype cameraCount = cameraLines.size();
    const QStringList& pcLines = pc.lines();
    for (qsizetype i = 0; i < cameraCount; ++i) {
        // Mostly the very line expected: the same plate with the same second field.
        const bool expected = next < pcCount && pc.isFirst(next) && cameraLines[i] == pcLines[next];
        SplitLine held;
        qsizetype at = next;
        if (!expected) {
            held = splitLine(cameraLines[i], pc.separator());
            if (!(next < pcCount && pc.isFirst(next) && pc.plate(next) == held.plate))
                at = pc.find(held.plate);
        }
        if (at < 0) {
            if (onlyCamera.contains(held.plate))
                continue;
            onlyCamera.insert(held.plate, 1);
            ++diff.removed;
            if (keepChanges)
                removed.push_back({ListChange::Kind::Removed, held.plate.toString(), held.second.toString(), {}});
            continue;
        }
        next = at + 1;
        char& state = met[static_cast<size_t>(at)];
        if (state != Unmet)
            continue;
        state = expected || held.second == pc.second(at) ? Same : Changed;
        if (keepChanges)
            heldAt[static_cast<size_t>(at)] = static_cast<qint32>(i);
    }
    // Added and changed in the PC's order, then removed in the camera's.
    for (qsizetype k = 0; k < pcCount; ++k) {
        const char state = met[static_cast<size_t>(k)];
        if (state == Same || !pc.isFirst(k))
            continue;
        if (state == Unmet) {
            ++diff.added;
            if (keepChanges)
                diff.changes.push_back({ListChange::Kind::Added, pc.plate(k).toString(), {}, pc.second(k).toString()});
            continue;
        }
        ++diff.changed;
        if (keepChanges) {
            const SplitLine held = splitLine(cameraLines[heldAt[static_cast<size_t>(k)]], pc.separator());
            diff.changes.push_back(
                {ListChange::Kind::Changed, pc.plate(k).toString(), held.second.toString(), pc.second(k).toString()});
        }
    }
    if (keepChanges)
        diff.changes.insert(
            diff.changes.end(), std::make_move_iterator(removed.begin()), std::make_move_iterator(removed.end()));
    return diff;
}

}  // namespace

ListDifference CompareListLines(const PcListIndex& pc, const QStringList& cameraLines, bool keepChanges)
{
    // In step, the common case: the lines in order, nothing hashed.
    if (pc.lines() == cameraLines)
        return {};
    return compareDiffering(pc, cameraLines, keepChanges);
}

ListDifference CompareListLines(
    QChar separator, const QStringList& pcLines, const QStringList& cameraLines, bool keepChanges)
{
    if (pcLines == cameraLines)
        return {};
    return compareDiffering(PcListIndex(separator, pcLines), cameraLines, keepChanges);
}

DeviceDifference CompareDeviceLines(const PcDeviceIndex& pc, const DeviceLines& camera, bool keepChanges)
{
    DeviceDifference diff;
    for (size_t p = 0; p < diff.size(); ++p)
        diff[p] = CompareListLines(pc.lists[p], camera[p], keepChanges);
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
