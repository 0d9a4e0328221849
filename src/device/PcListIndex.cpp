#include "device/PcListIndex.h"

#include "process/ParallelRun.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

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
    m_filter = PlateFilter(n, 16);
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
                m_filter.add(hashes[i]);
                m_first[i] = 1;
                break;
            }
            if ((held & ~quint64(0xFFFFFFFF)) == tag
                && SameText(plate(static_cast<qsizetype>((held & 0xFFFFFFFF) - 1)), plate(static_cast<qsizetype>(i)))) {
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
    if (!m_filter.mayHold(hash))
        return -1;
    const quint64 tag = hash & ~quint64(0xFFFFFFFF);
    size_t slot = hash & m_mask;
    for (;;) {
        const quint64 held = m_slots[slot];
        if (held == 0)
            return -1;
        if ((held & ~quint64(0xFFFFFFFF)) == tag) {
            const auto at = static_cast<qsizetype>((held & 0xFFFFFFFF) - 1);
            if (SameText(this->plate(at), plate))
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
