#pragma once
// The find box's matching rule: an entry matches when its plate, or its Wiegand id-number or
// validity text, contains what was typed. Letter case is ignored everywhere; spaces and hyphens
// are ignored in plates, so "ab123" finds "AB-123", "AB 123" and "ab123".

#include <QString>
#include <QStringView>
#include <vector>

struct ListEntry;

class EntryFilter
{
public:
    EntryFilter() = default;
    // Blanks at both ends of the typed text mean nothing; an empty text filters nothing.
    explicit EntryFilter(const QString& typed);

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; }

    bool matches(const ListEntry& entry) const;
    bool matches(QStringView plate, QStringView second) const;
    // The two halves of matches (a non-empty filter matches when either does); apart, so a caller
    // can reuse the answer for a second cell equal to the one before.
    bool matchesPlate(QStringView plate) const;
    bool matchesSecond(QStringView second) const;
    // With the plate already folded by FoldPlate (a key kept per row saves folding per keystroke).
    bool matchesFolded(QStringView foldedPlate, QStringView second) const;

    // True when every entry this filter matches is matched by `wider` too (more was typed), so
    // only the rows `wider` kept need looking at.
    bool narrows(const EntryFilter& wider) const;

    // The plate's search key: upper case, without spaces and hyphens; appended to out.
    static void FoldPlate(QStringView plate, std::vector<char16_t>& out);
    static QString FoldPlate(QStringView plate);
    // One UTF-16 unit upper-cased (a-z by a quick path).
    static char16_t FoldCase(char16_t c)
    {
        if (c < 0x80)
            return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        return foldCaseSlow(c);
    }

private:
    static char16_t foldCaseSlow(char16_t c);

    QString m_text;
    QString m_plateNeedle;   // folded like a plate; empty when only spaces/hyphens were typed
    QString m_secondNeedle;  // upper-cased, spaces and hyphens kept
};
