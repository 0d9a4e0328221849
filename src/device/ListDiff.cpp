#include "device/ListDiff.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cstring>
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

// The lists differ somewhere. One walk over the camera's lines, each looked up among the PC's
// plates; the walk marks which of the PC's plates the camera holds, so a plate the camera repeats
// counts once and what is left unmarked is added.
// cameraEnd: the end of the text all cameraLines are views into, as CameraListText splits it
// (null: the lines are not one text), so that stretches held as the PC holds them compare as texts.
ListDifference compareDiffering(
    const PcListIndex& pc, std::span<const QStringView> cameraLines, const QChar* cameraEnd, bool keepChanges)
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
    const auto cameraCount = static_cast<qsizetype>(cameraLines.size());
    // A stretch is tried where the last line was found among the PC's; never again once a line
    // the PC holds the same ends otherwise than with CR LF (a camera that writes other line ends).
    bool stretches = cameraEnd != nullptr;
    bool found = true;
    // The camera's line after a stretch, taken from the text just compared (its line runs to the
    // first CR or LF, as CameraListText splits it) rather than from the lines, far behind.
    QStringView carried;
    bool isCarried = false;
    const QChar separator = pc.separator();
    // The PC's line holds this plate (one without a separator), read as the walk reads lines.
    const auto holdsPlate = [&pc, separator](qsizetype k, QStringView plate) {
        const QStringView l = pc.lineNear(k);
        const qsizetype n = plate.size();
        return l.size() >= n && (l.size() == n || l[n] == separator) && SameText(l.first(n), plate);
    };
    for (qsizetype i = 0; i < cameraCount; ++i) {
        const QStringView line = isCarried ? carried : cameraLines[static_cast<size_t>(i)];
        Q_ASSERT(line.data() == cameraLines[static_cast<size_t>(i)].data()
            && line.size() == cameraLines[static_cast<size_t>(i)].size());
        isCarried = false;
        if (stretches && found) {
            const qsizetype k = pc.sameLinesAt(next, line.data(), cameraEnd);
            if (k > 0) {
                // Line by line what the walk below does with the very line expected.
                char* const states = met.data() + next;
                if (keepChanges) {
                    for (qsizetype j = 0; j < k; ++j)
                        if (states[j] == Unmet) {
                            states[j] = Same;
                            heldAt[static_cast<size_t>(next + j)] = static_cast<qint32>(i + j);
                        }
                } else {
                    for (qsizetype j = 0; j < k; ++j)
                        states[j] = states[j] == Unmet ? char(Same) : states[j];
                }
                Q_ASSERT(i + k <= cameraCount
                    && cameraLines[static_cast<size_t>(i + k - 1)].data()
                        == line.data() + (pc.line(next + k - 1).data() - pc.line(next).data()));
                if (i + k < cameraCount) {
                    const QStringView last = pc.lineNear(next + k - 1);
                    const QChar* const from = line.data() + (last.data() + last.size() + 2 - pc.lineNear(next).data());
                    const QChar* to = from;
                    while (to < cameraEnd && *to != u'\r' && *to != u'\n')
                        ++to;
                    carried = QStringView(from, to - from);
                    isCarried = true;
                }
                next += k;
                i += k - 1;
                continue;
            }
            if (next < pcCount && pc.isFirst(next) && SameText(line, pc.lineNear(next)))
                stretches = false;
        }
        // Mostly the very line expected: the same plate with the same second field.
        const bool expected = next < pcCount && pc.isFirst(next) && SameText(line, pc.lineNear(next));
        SplitLine held;
        qsizetype at = next;
        if (!expected) {
            held = splitLine(line, pc.separator());
            // A line or two the camera lacks is found a step or two further on, without a lookup
            // in the index, whose slots are far apart in memory; the first line of a plate is the
            // one the index would give.
            at = -1;
            for (qsizetype k = next; k < std::min(next + 3, pcCount); ++k)
                if (pc.isFirst(k) && holdsPlate(k, held.plate)) {
                    at = k;
                    break;
                }
            if (at < 0)
                at = pc.find(held.plate);
        }
        found = at >= 0;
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
        state = expected || SameText(held.second, pc.second(at)) ? Same : Changed;
        if (keepChanges)
            heldAt[static_cast<size_t>(at)] = static_cast<qint32>(i);
    }
    // Added and changed in the PC's order, then removed in the camera's.
    for (qsizetype k = 0; k < pcCount; ++k) {
        // Eight lines the camera holds unchanged at a time: most are.
        constexpr quint64 kAllSame = 0x0101010101010101ULL * Same;
        quint64 eight = 0;
        while (k + 8 <= pcCount && (std::memcpy(&eight, met.data() + k, sizeof eight), eight == kAllSame))
            k += 8;
        if (k >= pcCount)
            break;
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
            const SplitLine held
                = splitLine(cameraLines[static_cast<size_t>(heldAt[static_cast<size_t>(k)])], pc.separator());
            diff.changes.push_back(
                {ListChange::Kind::Changed, pc.plate(k).toString(), held.second.toString(), pc.second(k).toString()});
        }
    }
    if (keepChanges)
        diff.changes.insert(
            diff.changes.end(), std::make_move_iterator(removed.begin()), std::make_move_iterator(removed.end()));
    return diff;
}

std::vector<QStringView> lineViews(const QStringList& lines)
{
    return std::vector<QStringView>(lines.begin(), lines.end());
}

}  // namespace

ListDifference CompareListLines(const PcListIndex& pc, std::span<const QStringView> cameraLines, bool keepChanges)
{
    // In step, the common case: the lines in order, nothing hashed.
    if (static_cast<qsizetype>(cameraLines.size()) == pc.size()) {
        qsizetype i = 0;
        while (i < pc.size() && SameText(cameraLines[static_cast<size_t>(i)], pc.line(i)))
            ++i;
        if (i == pc.size())
            return {};
    }
    return compareDiffering(pc, cameraLines, nullptr, keepChanges);
}

ListDifference CompareListLines(const PcListIndex& pc, const CameraListText& camera, bool keepChanges)
{
    const std::vector<QStringView>& lines = camera.lines;
    const QChar* const end = camera.text.constData() + camera.text.size();
    if (static_cast<qsizetype>(lines.size()) == pc.size()) {
        bool stretches = true;
        qsizetype i = 0;
        while (i < pc.size()) {
            const QStringView line = lines[static_cast<size_t>(i)];
            const qsizetype k = stretches ? pc.sameLinesAt(i, line.data(), end) : 0;
            if (k > 0) {
                i += k;
                continue;
            }
            if (!SameText(line, pc.line(i)))
                break;
            stretches = stretches && !pc.isFirst(i);
            ++i;
        }
        if (i == pc.size())
            return {};
    }
    return compareDiffering(pc, lines, end, keepChanges);
}

ListDifference CompareListLines(const PcListIndex& pc, const QStringList& cameraLines, bool keepChanges)
{
    return CompareListLines(pc, lineViews(cameraLines), keepChanges);
}

ListDifference CompareListLines(
    QChar separator, const QStringList& pcLines, const QStringList& cameraLines, bool keepChanges)
{
    if (pcLines == cameraLines)
        return {};
    return compareDiffering(PcListIndex(separator, pcLines), lineViews(cameraLines), nullptr, keepChanges);
}

DeviceDifference CompareDeviceLines(const PcDeviceIndex& pc, const DeviceLines& camera, bool keepChanges)
{
    DeviceDifference diff;
    for (size_t p = 0; p < diff.size(); ++p)
        diff[p] = CompareListLines(pc.lists[p], camera[p], keepChanges);
    return diff;
}

DeviceDifference CompareDeviceLines(const PcDeviceIndex& pc, const CameraListTexts& camera, bool keepChanges)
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
