#include "device/ListDiff.h"

#include "process/ParallelRun.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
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

// Equal texts, four characters at a time and without a call into the library: the lines compared
// by the million are short.
inline bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    qsizetype n = a.size();
    for (; n >= 4; n -= 4, x += 4, y += 4) {
        quint64 u;
        quint64 v;
        std::memcpy(&u, x, sizeof u);
        std::memcpy(&v, y, sizeof v);
        if (u != v)
            return false;
    }
    for (; n > 0; --n)
        if (*x++ != *y++)
            return false;
    return true;
}

// How many characters from the start of a and b are the same, up to n: a block at a time through
// the library's compare, then the block that differs four characters at a time.
qsizetype samePrefix(const char16_t* a, const char16_t* b, qsizetype n)
{
    qsizetype at = 0;
    for (const qsizetype block : {qsizetype(256), qsizetype(32)})
        while (at + block <= n && std::memcmp(a + at, b + at, static_cast<size_t>(block) * sizeof(char16_t)) == 0)
            at += block;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 4 <= n; at += 4) {
            quint64 u;
            quint64 v;
            std::memcpy(&u, a + at, sizeof u);
            std::memcpy(&v, b + at, sizeof v);
            if (u != v)
                return at + std::countr_zero(u ^ v) / 16;
        }
    }
    while (at < n && a[at] == b[at])
        ++at;
    return at;
}

quint64 plateHash(QStringView plate)
{
    // Four characters at a time, each word mixed in by a multiplication: plates are short, and a
    // list of a million is indexed and looked up by the million.
    constexpr quint64 kMix = 0x9E3779B97F4A7C15ULL;
    quint64 h = static_cast<quint64>(plate.size()) * kMix;
    const char16_t* p = plate.utf16();
    qsizetype n = plate.size();
    for (; n >= 4; n -= 4, p += 4) {
        quint64 w;
        std::memcpy(&w, p, sizeof w);
        h = (h ^ w) * kMix;
        h ^= h >> 32;
    }
    quint64 w = 0;
    for (qsizetype k = 0; k < n; ++k)
        w |= static_cast<quint64>(p[k]) << (16 * k);
    h = (h ^ w) * kMix;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

}  // namespace

PcListIndex::PcListIndex(QChar separator, const QStringList& lines)
    : m_separator(separator)
{
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    m_text.reserve(total);
    m_lines.reserve(static_cast<size_t>(lines.size()));
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(separator);
        m_lines.push_back(
            {m_text.size(), static_cast<qint32>(line.size()), static_cast<qint32>(at < 0 ? line.size() : at)});
        m_text.append(line);
        m_text.append(u"\r\n");
    }
    index();
}

PcListIndex::PcListIndex(QChar separator, const ListRows& entries)
    : m_separator(separator)
{
    // One line per entry: the plate, then the separator and the second column when it is not empty.
    qsizetype total = 0;
    for (const ListEntry& e : entries)
        total += e.first.size() + (e.second.isEmpty() ? 0 : 1 + e.second.size()) + 2;
    m_text = QString(total, Qt::Uninitialized);
    m_lines.reserve(entries.size());
    char16_t* const begin = reinterpret_cast<char16_t*>(m_text.data());
    char16_t* out = begin;
    const auto put = [&out](const PackedText& t) {
        if (t.isInline()) {
            for (const char c : t.latin1())
                *out++ = static_cast<unsigned char>(c);
        } else {
            t.withView([&out](QStringView v) {
                std::memcpy(out, v.data(), static_cast<size_t>(v.size()) * sizeof(char16_t));
                out += v.size();
            });
        }
    };
    const char16_t sep = separator.unicode();
    for (const ListEntry& e : entries) {
        const qsizetype start = out - begin;
        put(e.first);
        // The plate is the text before the first separator: the whole first column, unless it
        // holds one itself.
        const char16_t* const plateEnd = std::find(begin + start, out, sep);
        if (!e.second.isEmpty()) {
            *out++ = sep;
            put(e.second);
        }
        m_lines.push_back(
            {start, static_cast<qint32>(out - begin - start), static_cast<qint32>(plateEnd - (begin + start))});
        *out++ = u'\r';
        *out++ = u'\n';
    }
    index();
}

void PcListIndex::index()
{
    const size_t n = m_lines.size();
    // Whole lines compare as stretches of text only when no line holds a line break of its own:
    // then each CR and LF of the text is one of the line ends put there.
    qsizetype breaks = 0;
    const auto* const text = reinterpret_cast<const char16_t*>(m_text.constData());
    for (qsizetype k = 0; k < m_text.size(); ++k)
        breaks += (text[k] == u'\r') + (text[k] == u'\n');
    m_plainLines = breaks == 2 * static_cast<qsizetype>(n) && m_text.size() < std::numeric_limits<quint32>::max();
    m_ends.clear();
    if (m_plainLines) {
        m_ends.reserve(n);
        for (const Line& l : m_lines)
            m_ends.push_back(static_cast<quint32>(l.start + l.size + 2));
    }
    m_duplicates.clear();
    size_t capacity = 16;
    while (capacity < n * 2)
        capacity *= 2;
    m_mask = capacity - 1;
    m_slots.assign(capacity, 0);
    // Sixteen bits a line or more: a plate the PC does not hold is mostly turned away here.
    size_t filterBits = 1024;
    while (filterBits < n * 16)
        filterBits *= 2;
    m_filterMask = filterBits - 1;
    m_filter.assign(filterBits / 64, 0);
    m_first.assign(n, 0);
    // The hashes first, in one walk over the text; then the slots, each fetched a few lines ahead
    // of its use, as they lie all over memory.
    std::vector<quint64> hashes(n);
    for (size_t i = 0; i < n; ++i)
        hashes[i] = plateHash(plate(static_cast<qsizetype>(i)));
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(&m_slots[hashes[i + kAhead] & m_mask], 1);
        const quint64 tag = hashes[i] & ~quint64(0xFFFFFFFF);
        size_t slot = hashes[i] & m_mask;
        for (;;) {
            const quint64 held = m_slots[slot];
            if (held == 0) {
                m_slots[slot] = tag | (i + 1);
                const size_t bit = filterBit(hashes[i]);
                m_filter[bit / 64] |= quint64(1) << (bit % 64);
                m_first[i] = 1;
                break;
            }
            if ((held & ~quint64(0xFFFFFFFF)) == tag
                && sameText(plate(static_cast<qsizetype>((held & 0xFFFFFFFF) - 1)), plate(static_cast<qsizetype>(i)))) {
                m_duplicates.push_back(static_cast<qsizetype>(i));
                break;
            }
            slot = (slot + 1) & m_mask;
        }
    }
}

qsizetype PcListIndex::find(QStringView plate) const
{
    // One made empty holds no slots at all.
    if (m_slots.empty())
        return -1;
    const quint64 hash = plateHash(plate);
    const size_t bit = filterBit(hash);
    if ((m_filter[bit / 64] & (quint64(1) << (bit % 64))) == 0)
        return -1;
    const quint64 tag = hash & ~quint64(0xFFFFFFFF);
    size_t slot = hash & m_mask;
    for (;;) {
        const quint64 held = m_slots[slot];
        if (held == 0)
            return -1;
        if ((held & ~quint64(0xFFFFFFFF)) == tag) {
            const auto at = static_cast<qsizetype>((held & 0xFFFFFFFF) - 1);
            if (sameText(this->plate(at), plate))
                return at;
        }
        slot = (slot + 1) & m_mask;
    }
}

qsizetype PcListIndex::sameLinesAt(qsizetype from, const QChar* camera, const QChar* cameraEnd) const
{
    const qsizetype count = size();
    if (!m_plainLines || from >= count)
        return 0;
    // A stretch ends before a plate's second line: which line the camera's counts for is the
    // index's to say.
    const auto duplicate = std::lower_bound(m_duplicates.begin(), m_duplicates.end(), from);
    const qsizetype last = duplicate == m_duplicates.end() ? count : *duplicate;
    if (last == from)
        return 0;
    // Where lines begin, from the ends just walked rather than from the lines, far apart in memory.
    const auto startOf
        = [this](qsizetype line) -> qsizetype { return line == 0 ? 0 : m_ends[static_cast<size_t>(line - 1)]; };
    const qsizetype start = startOf(from);
    const qsizetype stop = startOf(last);
    const qsizetype same = samePrefix(reinterpret_cast<const char16_t*>(camera),
        reinterpret_cast<const char16_t*>(m_text.constData()) + start,
        std::min(stop - start, static_cast<qsizetype>(cameraEnd - camera)));
    if (same == stop - start)
        return last - from;
    // The lines that end, with their CR LF, within the same text, walked from `from` through the
    // lines' ends alone: four bytes a line, in order, where the lines themselves lie wider apart.
    const qsizetype limit = start + same;
    qsizetype k = from;
    while (k < last && m_ends[static_cast<size_t>(k)] <= limit)
        ++k;
    return k - from;
}

QStringView PcListIndex::second(qsizetype line) const
{
    const Line& l = m_lines[static_cast<size_t>(line)];
    return l.plate < l.size ? QStringView(m_text.constData() + l.start + l.plate + 1, l.size - l.plate - 1)
                            : QStringView();
}

PcDeviceIndex::PcDeviceIndex(const DeviceLines& pc)
{
    for (size_t p = 0; p < lists.size(); ++p)
        lists[p] = PcListIndex(QLatin1Char(DeviceListSeparators[p]), pc[p]);
}

PcDeviceIndex::PcDeviceIndex(const DeviceListSnapshot& pc)
{
    // The four side by side: the cameras that have arrived wait for the last of them.
    RunInParallel(lists.size(), static_cast<int>(lists.size()),
        [&](size_t p) { lists[p] = PcListIndex(QLatin1Char(DeviceListSeparators[p]), pc[p]); });
}

namespace {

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
        return l.size() >= n && (l.size() == n || l[n] == separator) && sameText(l.first(n), plate);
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
            if (next < pcCount && pc.isFirst(next) && sameText(line, pc.lineNear(next)))
                stretches = false;
        }
        // Mostly the very line expected: the same plate with the same second field.
        const bool expected = next < pcCount && pc.isFirst(next) && sameText(line, pc.lineNear(next));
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
        state = expected || sameText(held.second, pc.second(at)) ? Same : Changed;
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
        while (i < pc.size() && sameText(cameraLines[static_cast<size_t>(i)], pc.line(i)))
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
            if (!sameText(line, pc.line(i)))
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
