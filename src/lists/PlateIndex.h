#pragma once
// Plates looked up by their text among a list's rows: the hash of a plate wherever its text lies,
// and an index of the rows by plate built once and then only read.

#include "lists/ListEntry.h"

#include <QStringView>
#include <QtGlobal>

#include <vector>

// FNV-1a over the plate's UTF-16 units, as the send preview hashes its plates.
quint64 PlateHash(QStringView plate);
// The same over an inline text's Latin-1 bytes, which are its UTF-16 units, without widening them:
// equal plates hash alike whichever form holds them.
quint64 PlateHash(const PackedText& plate);

// A quicker hash for plates held in entries alone: an inline text (most plates) is hashed from
// its bytes as two words, a heap text by PlateHash. A text's form follows from the text, so equal
// plates still hash alike; but a view of the same text may not, so never mix it with PlateHash.
inline quint64 PlateKey(const PackedText& plate)
{
    if (!plate.isInline())
        return PlateHash(plate);
    quint64 low = 0;
    quint32 high = 0;
    plate.inlineWords(low, high);
    quint64 h = (low * 0x9E3779B97F4A7C15ULL) ^ high;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

// The rows of a list by plate, first entry of each plate: open addressing over row numbers, each
// slot with a part of its plate's hash, so a probe seldom reads a row it does not want.
class PlateIndex
{
public:
    explicit PlateIndex(const ListRows& rows)
        : m_rows(rows)
    {
        size_t capacity = 16;
        while (capacity < rows.size() * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Slot{0, -1});
        m_first.assign(rows.size(), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            const quint64 h = PlateKey(rows[i].first);
            const auto tag = static_cast<quint32>(h >> 32);
            size_t slot = h & m_mask;
            for (;;) {
                const Slot s = m_slots[slot];
                if (s.row < 0) {
                    m_slots[slot] = Slot{tag, static_cast<qint32>(i)};
                    m_first[i] = 1;
                    break;
                }
                if (s.tag == tag && rows[static_cast<size_t>(s.row)].first == rows[i].first)
                    break;
                slot = (slot + 1) & m_mask;
            }
        }
    }

    bool isFirst(size_t row) const { return m_first[row] != 0; }

    // The row of the plate's first entry, or -1.
    qint32 find(const PackedText& plate) const
    {
        const quint64 h = PlateKey(plate);
        const auto tag = static_cast<quint32>(h >> 32);
        size_t slot = h & m_mask;
        for (;;) {
            const Slot s = m_slots[slot];
            if (s.row < 0 || (s.tag == tag && m_rows[static_cast<size_t>(s.row)].first == plate))
                return s.row;
            slot = (slot + 1) & m_mask;
        }
    }

private:
    struct Slot {
        quint32 tag;
        qint32 row;
    };
    const ListRows& m_rows;
    std::vector<Slot> m_slots;
    std::vector<char> m_first;
    size_t m_mask = 0;
};

// A list's plates as one bit per hash, far smaller than an index: a plate whose bit is clear is
// surely not among them, and telling so mostly stays in the nearest cache. Sized for the plates it
// will hold, at least bitsPerPlate bits each and 1024 in all.
class PlateFilter
{
public:
    PlateFilter()
        : PlateFilter(0, 0)
    {}
    PlateFilter(size_t plates, size_t bitsPerPlate)
    {
        size_t bits = 1024;
        while (bits < plates * bitsPerPlate)
            bits *= 2;
        m_mask = bits - 1;
        m_words.assign(bits / 64, 0);
    }
    void add(quint64 hash)
    {
        const size_t b = bit(hash);
        m_words[b / 64] |= quint64(1) << (b % 64);
    }
    // False: no plate of this hash was added.
    bool mayHold(quint64 hash) const
    {
        const size_t b = bit(hash);
        return (m_words[b / 64] >> (b % 64)) & 1;
    }

private:
    // Bits above the ones an index picks its slot by.
    size_t bit(quint64 hash) const { return static_cast<size_t>(hash >> 20) & m_mask; }
    std::vector<quint64> m_words;
    size_t m_mask = 0;
};
