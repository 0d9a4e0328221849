#pragma once
// The PC's side of a comparison with cameras: each list's lines as a send writes them, indexed by
// plate, made once and then only read by the comparisons of many cameras at once. No widgets.

#include "device/DeviceFormat.h"
#include "device/DeviceTransfer.h"
#include "lists/PlateIndex.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstring>
#include <vector>

using DeviceLines = std::array<QStringList, kDevicePageCount>;

// Equal texts, four characters at a time and without a call into the library: the lines compared
// by the million are short.
inline bool SameText(QStringView a, QStringView b)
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

// The PC's lines of one list by plate (the first line of each plate), built once and then only
// read, so the comparisons of many cameras at once share it. The lines sit one after the other in
// one text, each followed by CR LF as a send writes it, so a comparison walks them in memory order
// as it walks a camera's, and a stretch of lines a camera holds unchanged compares as one text.
class PcListIndex
{
public:
    PcListIndex() = default;
    PcListIndex(QChar separator, const QStringList& lines);
    // The lines a send writes for these entries (as DeviceFormat::DeviceLines makes them), made
    // straight from the entries.
    PcListIndex(QChar separator, const ListRows& entries);

    QChar separator() const { return m_separator; }
    qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
    QStringView line(qsizetype line) const
    {
        const Line& l = m_lines[static_cast<size_t>(line)];
        return QStringView(m_text.constData() + l.start, l.size);
    }
    // The same as line(), read from the lines' ends where they are kept: in a walk through the
    // lines these are at hand, where the lines' records lie far apart.
    QStringView lineNear(qsizetype line) const
    {
        if (m_ends.empty())
            return this->line(line);
        const qsizetype start = line == 0 ? 0 : m_ends[static_cast<size_t>(line - 1)];
        return QStringView(m_text.constData() + start, m_ends[static_cast<size_t>(line)] - start - 2);
    }
    QStringView plate(qsizetype line) const
    {
        const Line& l = m_lines[static_cast<size_t>(line)];
        return QStringView(m_text.constData() + l.start, l.plate);
    }
    // The text after the plate's separator; empty without one.
    QStringView second(qsizetype line) const;
    // The line is its plate's first.
    bool isFirst(qsizetype line) const { return m_first[static_cast<size_t>(line)] != 0; }
    // The line of the plate's first occurrence, or -1.
    qsizetype find(QStringView plate) const;
    // How many lines from `from` on the text at camera (up to cameraEnd) holds exactly, each
    // with CR LF after it, up to the next line that is not its plate's first (0 when no line
    // holds a line break of its own).
    qsizetype sameLinesAt(qsizetype from, const QChar* camera, const QChar* cameraEnd) const;

private:
    struct Line {
        qsizetype start;  // in m_text
        qint32 size;
        qint32 plate;  // the plate's length
    };
    // Lines and plates set: the index by plate.
    void index();

    QChar m_separator;
    QString m_text;
    std::vector<Line> m_lines;
    std::vector<char> m_first;
    // The lines that are not their plate's first, in order.
    std::vector<qsizetype> m_duplicates;
    // Where each line's CR LF ends, when lines compare as stretches of text.
    std::vector<quint32> m_ends;
    bool m_plainLines = false;
    // Open addressing: a slot holds the line number plus one (0 empty) and, in its upper half, the
    // upper half of the plate's hash, so a slot of another plate is passed without reading its text.
    std::vector<quint64> m_slots;
    size_t m_mask = 0;
    // A bit per hash of the plates held, far smaller than the slots: a lookup of a plate the PC
    // does not hold (a camera's own lines) mostly stays in the cache.
    PlateFilter m_filter;
};

// The PC's four lists, indexed.
struct PcDeviceIndex {
    PcDeviceIndex() = default;
    explicit PcDeviceIndex(const DeviceLines& pc);
    // The lines a send writes, made from the entries without a string per line.
    explicit PcDeviceIndex(const DeviceListSnapshot& lists);
    std::array<PcListIndex, kDevicePageCount> lists;
};
