#include "device/ListDiff.h"

#include <QHash>
#include <QStringView>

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

// The first line of each plate, by plate; views into lines, which outlive the index.
QHash<QStringView, qsizetype> indexByPlate(const QStringList& lines, QChar separator)
{
    QHash<QStringView, qsizetype> index;
    index.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView plate = splitLine(lines[i], separator).plate;
        if (!index.contains(plate))
            index.insert(plate, i);
    }
    return index;
}

}  // namespace

ListDifference CompareListLines(
    QChar separator, const QStringList& pcLines, const QStringList& cameraLines, bool keepChanges)
{
    ListDifference diff;
    diff.identical = pcLines == cameraLines;
    if (diff.identical)
        return diff;
    const QHash<QStringView, qsizetype> camera = indexByPlate(cameraLines, separator);
    QHash<QStringView, qsizetype> seen;
    seen.reserve(pcLines.size());
    for (qsizetype i = 0; i < pcLines.size(); ++i) {
        const SplitLine pc = splitLine(pcLines[i], separator);
        if (seen.contains(pc.plate))
            continue;
        seen.insert(pc.plate, i);
        const auto found = camera.constFind(pc.plate);
        if (found == camera.cend()) {
            ++diff.added;
            if (keepChanges)
                diff.changes.push_back({ListChange::Kind::Added, pc.plate.toString(), {}, pc.second.toString()});
            continue;
        }
        const SplitLine held = splitLine(cameraLines[*found], separator);
        if (held.second != pc.second) {
            ++diff.changed;
            if (keepChanges)
                diff.changes.push_back(
                    {ListChange::Kind::Changed, pc.plate.toString(), held.second.toString(), pc.second.toString()});
        }
    }
    for (auto it = camera.cbegin(); it != camera.cend(); ++it) {
        if (!seen.contains(it.key()))
            ++diff.removed;
    }
    if (keepChanges && diff.removed > 0) {
        // In the camera's order, not the hash's.
        for (qsizetype i = 0; i < cameraLines.size(); ++i) {
            const SplitLine held = splitLine(cameraLines[i], separator);
            if (!seen.contains(held.plate) && camera.value(held.plate) == i)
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
