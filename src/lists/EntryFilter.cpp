#include "lists/EntryFilter.h"

#include "lists/EntryRules.h"
#include "lists/ListEntry.h"

#include <QChar>

namespace {

bool isPlateFiller(char16_t c)
{
    return c == u' ' || c == u'-';
}

// Needle is already folded; each unit of the haystack is folded when compared when foldHay is set.
template <bool FoldHay> bool containsNeedle(QStringView hay, QStringView needle)
{
    const qsizetype m = needle.size();
    const qsizetype n = hay.size();
    if (m == 0 || m > n)
        return false;
    const char16_t* h = reinterpret_cast<const char16_t*>(hay.data());
    const char16_t* s = reinterpret_cast<const char16_t*>(needle.data());
    const char16_t first = s[0];
    for (qsizetype i = 0; i + m <= n; ++i) {
        const char16_t c = FoldHay ? EntryFilter::FoldCase(h[i]) : h[i];
        if (c != first)
            continue;
        qsizetype k = 1;
        while (k < m && (FoldHay ? EntryFilter::FoldCase(h[i + k]) : h[i + k]) == s[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// True when the plate, folded as FoldPlate folds it, contains the needle (folded, without fillers,
// not empty). Folds while it compares, so no key is made per row.
bool plateContains(QStringView plate, QStringView needle)
{
    const qsizetype m = needle.size();
    const qsizetype n = plate.size();
    if (m > n)
        return false;
    const char16_t* h = reinterpret_cast<const char16_t*>(plate.data());
    const char16_t* s = reinterpret_cast<const char16_t*>(needle.data());
    const char16_t first = s[0];
    for (qsizetype i = 0; i + m <= n; ++i) {
        // A filler never folds to the needle's first unit, so every start is a kept unit.
        if (EntryFilter::FoldCase(h[i]) != first)
            continue;
        qsizetype j = i + 1;
        qsizetype k = 1;
        while (k < m) {
            if (j == n)
                return false;  // a later start has even less plate left
            const char16_t c = h[j++];
            if (isPlateFiller(c))
                continue;
            if (EntryFilter::FoldCase(c) != s[k])
                break;
            ++k;
        }
        if (k == m)
            return true;
    }
    return false;
}

}  // namespace

EntryFilter::EntryFilter(const QString& typed)
    : m_text(EntryRules::TrimBlanks(typed).toString())
{
    m_plateNeedle = FoldPlate(m_text);
    m_secondNeedle.reserve(m_text.size());
    for (QChar c : std::as_const(m_text))
        m_secondNeedle.append(QChar(FoldCase(c.unicode())));
}

char16_t EntryFilter::foldCaseSlow(char16_t c)
{
    if (QChar::isSurrogate(c))
        return c;
    const char32_t u = QChar::toUpper(char32_t(c));
    return u <= 0xFFFF ? char16_t(u) : c;
}

void EntryFilter::FoldPlate(QStringView plate, std::vector<char16_t>& out)
{
    for (QChar c : plate) {
        const char16_t u = c.unicode();
        if (!isPlateFiller(u))
            out.push_back(FoldCase(u));
    }
}

QString EntryFilter::FoldPlate(QStringView plate)
{
    QString out;
    out.reserve(plate.size());
    for (QChar c : plate) {
        const char16_t u = c.unicode();
        if (!isPlateFiller(u))
            out.append(QChar(FoldCase(u)));
    }
    return out;
}

bool EntryFilter::matches(const ListEntry& entry) const
{
    return entry.first.withView([&](QStringView plate) {
        return entry.second.withView([&](QStringView second) { return matches(plate, second); });
    });
}

bool EntryFilter::matches(QStringView plate, QStringView second) const
{
    if (isEmpty())
        return true;
    return matchesPlate(plate) || matchesSecond(second);
}

bool EntryFilter::matchesPlate(QStringView plate) const
{
    return !m_plateNeedle.isEmpty() && plateContains(plate, m_plateNeedle);
}

bool EntryFilter::matchesSecond(QStringView second) const
{
    return containsNeedle<true>(second, m_secondNeedle);
}

bool EntryFilter::matchesFolded(QStringView foldedPlate, QStringView second) const
{
    if (isEmpty())
        return true;
    if (!m_plateNeedle.isEmpty() && containsNeedle<false>(foldedPlate, m_plateNeedle))
        return true;
    return containsNeedle<true>(second, m_secondNeedle);
}

bool EntryFilter::narrows(const EntryFilter& wider) const
{
    if (wider.isEmpty())
        return true;
    if (isEmpty())
        return false;
    // A plate match of this filter is one of wider's when wider's plate needle lies inside ours;
    // an empty needle of wider matches no plate, so ours must be empty too.
    const bool plates
        = wider.m_plateNeedle.isEmpty() ? m_plateNeedle.isEmpty() : m_plateNeedle.contains(wider.m_plateNeedle);
    return plates && m_secondNeedle.contains(wider.m_secondNeedle);
}
