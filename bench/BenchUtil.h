#pragma once
// Helpers shared by the benchmarks: resident memory and reproducible plate data.

#include "process/HeapSetup.h"

#include <QString>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <unistd.h>

inline long residentBytes()
{
    return ResidentBytes();
}

// Bytes the heap has handed out and not taken back; unlike the resident size it does not depend
// on what earlier benchmarks in the same process freed.
inline long heapBytes()
{
    const struct mallinfo2 mi = mallinfo2();
    return long(mi.uordblks + mi.hblkhd);
}

// Plates of 7 to 10 characters of letters and digits; id-numbers of 6 to 8 digits.
class PlateGenerator
{
public:
    explicit PlateGenerator(unsigned seed = 42)
        : m_rng(seed)
    {}

    QString plate()
    {
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        const int len = 7 + int(m_rng() % 4);
        QString s(len, Qt::Uninitialized);
        for (int i = 0; i < len; ++i)
            s[i] = QLatin1Char(kChars[m_rng() % 36]);
        return s;
    }

    QString number()
    {
        const int digits = 6 + int(m_rng() % 3);
        long long lo = 1;
        for (int i = 1; i < digits; ++i)
            lo *= 10;
        return QString::number(lo + (long long)(m_rng() % (unsigned long long)(9 * lo)));
    }

private:
    std::mt19937 m_rng;
};
