// Changes that keep what they replaced, so an undo step can put it back: one pass over the rows
// and one notice to the views each, and never a copy of the whole list.
#include "lists/ListStore.h"

#include "lists/EntryRules.h"

#include <algorithm>

namespace {

// Masks are quint32: only a spaced plate of at most 32 characters can be kept as a mask.
constexpr int kMaskBits = 32;

// Bit i set: character i of spaced is a space that plain lacks. False when the plates do not
// differ by spaces alone or the spaced one is too long for a mask.
bool spaceMask(QStringView plain, QStringView spaced, quint32& mask)
{
    if (spaced.size() > kMaskBits)
        return false;
    mask = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < spaced.size(); ++i) {
        // Greedy: a character equal to the next unmatched one of plain is kept, even a space. E.g.
        // plain "AB1", spaced "AB 1": A and B match, the space fails against '1' and sets bit 2,
        // then '1' matches, giving mask 4.
        if (j < plain.size() && spaced[i] == plain[j]) {
            ++j;
            continue;
        }
        if (spaced[i] != u' ')
            return false;
        mask |= quint32(1) << i;
    }
    // Every character of plain must have been matched, else no mask can rebuild it.
    return j == plain.size();
}

// Positions from 32 on are never masked, so they are always kept.
QString withoutMasked(const QString& spaced, quint32 mask)
{
    QString out;
    out.reserve(spaced.size());
    for (qsizetype i = 0; i < spaced.size(); ++i)
        if (i >= kMaskBits || !(mask & (quint32(1) << i)))
            out.append(spaced[i]);
    return out;
}

// Bit i set puts a space at output position i, else the next plain character goes there. E.g.
// "AB1" with mask 4: A, B, space, 1; at i = 4 plain is used up and no bit remains, so the loop
// ends.
QString withMasked(const QString& plain, quint32 mask)
{
    QString out;
    out.reserve(plain.size() + kMaskBits);
    qsizetype j = 0;
    // i < kMaskBits is tested first, so the shift never reaches 32.
    for (int i = 0; j < plain.size() || (i < kMaskBits && (mask >> i) != 0); ++i) {
        if (i < kMaskBits && (mask & (quint32(1) << i)))
            out.append(u' ');
        else if (j < plain.size())
            out.append(plain[j++]);
        else
            break;
    }
    return out;
}

// Dense when most rows changed; otherwise the vectors are trimmed to what they hold.
void compact(ListStore::SpaceEdits& edits, size_t rowCount)
{
    // More than half the rows masked: one mask per row, 0 for an unchanged row (a recorded mask is
    // never 0, since the plates differ), and the row list is freed. E.g. 6 masks over 10 rows: 12
    // > 10.
    if (edits.rows.size() * 2 > rowCount) {
        std::vector<quint32> dense(rowCount, 0);
        for (size_t k = 0; k < edits.rows.size(); ++k)
            dense[size_t(edits.rows[k])] = edits.masks[k];
        std::vector<qint32>().swap(edits.rows);
        edits.masks.swap(dense);
        edits.dense = true;
        return;
    }
    edits.rows.shrink_to_fit();
    edits.masks.shrink_to_fit();
}

template <typename F> void forEachMask(const ListStore::SpaceEdits& edits, F&& f)
{
    if (edits.dense) {
        for (size_t i = 0; i < edits.masks.size(); ++i)
            if (edits.masks[i] != 0)
                f(i, edits.masks[i]);
        return;
    }
    for (size_t k = 0; k < edits.rows.size(); ++k)
        f(size_t(edits.rows[k]), edits.masks[k]);
}

}  // namespace

// Swaps in a whole list and its sort state and returns the old ones, so calling it again with them
// swaps back.
ListStore::ListState ListStore::exchangeState(ListState state)
{
    aboutToReset();
    ListState old;
    old.rows = m_rows.exchange(std::move(state.rows));
    old.sortColumn = m_sortColumn;
    old.sortAscending = m_sortAscending;
    m_sortColumn = state.sortColumn;
    m_sortAscending = state.sortAscending;
    recountSelection();
    didReset();
    notifySelectionReset();
    touched();
    return old;
}

// Returns the taken rows with their indices ascending and their entries in the same order, as
// restoreRows needs.
ListStore::RemovedRows ListStore::takeRows(std::vector<int> rows)
{
    RemovedRows removed;
    // E.g. {3, 1, 1, 9} in a 5-row list becomes {1, 3}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= count(); }), rows.end());
    // Nothing valid to take: no reset, and an empty result.
    if (rows.empty())
        return removed;
    aboutToReset();
    ListRows& v = m_rows.mut();
    removed.rows.assign(rows.begin(), rows.end());
    removed.entries.reserve(rows.size());
    size_t out = 0;
    size_t k = 0;
    // Survivors shift down in place as the loop goes (out trails i), so one pass does it.
    for (size_t i = 0; i < v.size(); ++i) {
        if (k < rows.size() && size_t(rows[k]) == i) {
            removed.entries.push_back(std::move(v[i]));
            ++k;
            continue;
        }
        if (out != i)
            v[out] = std::move(v[i]);
        ++out;
    }
    v.resize(out);
    recountSelection();
    didReset();
    notifySelectionReset();
    touched();
    return removed;
}

ListStore::RemovedRows ListStore::takeSelected()
{
    if (m_selectedCount == 0)
        return {};
    std::vector<int> rows = selectedRows();
    return takeRows(std::move(rows));
}

ListStore::RemovedRows ListStore::takeDuplicates()
{
    // The rows deleteDuplicates would remove: the first row of each plate survives.
    const ListRows& v = m_rows.get();
    const size_t n = v.size();
    // Linear probing in a power-of-two table at least twice the row count, so it is at most half
    // full and a probe always finds an empty slot. E.g. 20 rows: 16, 32, then 64 slots.
    size_t capacity = 16;
    while (capacity < n * 2)
        capacity <<= 1;
    std::vector<qint32> table(capacity, -1);
    const size_t maskBits = capacity - 1;
    std::vector<int> duplicates;
    for (size_t i = 0; i < n; ++i) {
        const PackedText& plate = v[i].first;
        size_t slot = size_t(plate.withView([](QStringView t) { return qHash(t); })) & maskBits;
        bool duplicate = false;
        // A slot holds the first row of a plate; plates compare by exact text, so a hash collision
        // only moves the probe on.
        while (table[slot] >= 0) {
            if (v[size_t(table[slot])].first == plate) {
                duplicate = true;
                break;
            }
            slot = (slot + 1) & maskBits;
        }
        if (duplicate)
            duplicates.push_back(int(i));
        else
            table[slot] = qint32(i);
    }
    return takeRows(std::move(duplicates));
}

// The list must be as takeRows left it, since the indices are positions in the restored list. E.g.
// list [A, C], removed rows {1, 3} with [B, D]: positions 0 to 3 get A, B, C, D.
std::vector<int> ListStore::restoreRows(RemovedRows&& removed)
{
    std::vector<int> indices(removed.rows.begin(), removed.rows.end());
    if (removed.rows.empty())
        return indices;
    aboutToReset();
    ListRows& v = m_rows.mut();
    const size_t total = v.size() + removed.rows.size();
    ListRows merged;
    merged.reserve(total);
    size_t from = 0;
    size_t k = 0;
    for (size_t i = 0; i < total; ++i) {
        if (k < removed.rows.size() && size_t(removed.rows[k]) == i)
            merged.push_back(std::move(removed.entries[k++]));
        else if (from < v.size())
            merged.push_back(std::move(v[from++]));
    }
    v.swap(merged);
    removed = RemovedRows();
    recountSelection();
    didReset();
    notifySelectionReset();
    touched();
    return indices;
}

// Exchanges each cell with its text in edits, so the edits come back holding the old texts and a
// second call undoes the first. Rows out of range are skipped; the views hear of one span, from
// the lowest to the highest row changed.
void ListStore::swapCells(CellEdits& edits)
{
    if (edits.rows.empty())
        return;
    ListRows& v = m_rows.mut();
    int low = count();
    int high = -1;
    for (size_t k = 0; k < edits.rows.size(); ++k) {
        const int row = edits.rows[k];
        if (row < 0 || row >= count())
            continue;
        ListEntry& e = v[size_t(row)];
        QString& text = edits.texts[k];
        QString old;
        // Column 0 is the caption, 1 the first text, any other the second.
        if (edits.column == 0) {
            old = e.caption.toString();
            e.caption = text;
        } else {
            PackedText& cell = edits.column == 1 ? e.first : e.second;
            old = cell.toString();
            cell = text;
        }
        text = std::move(old);
        low = std::min(low, row);
        high = std::max(high, row);
    }
    if (high >= 0)
        cellsChanged(low, high, 0, 2);
    touched();
}

ListStore::CellEdits ListStore::upperCaseKeep()
{
    CellEdits edits;
    const ListRows& v = m_rows.get();
    for (size_t i = 0; i < v.size(); ++i) {
        // Cheap test first: only plates with a lower or title case letter or a surrogate are read
        // out and upper-cased.
        const bool lower = v[i].first.withView([](QStringView p) {
            for (QChar c : p)
                if (c.isLower() || c.isTitleCase() || c.isSurrogate())
                    return true;
            return false;
        });
        if (!lower)
            continue;
        const QString p = v[i].first.toString();
        QString upper = EntryRules::UpperPlate(p);
        if (upper != p) {
            edits.rows.push_back(qint32(i));
            edits.texts.push_back(std::move(upper));
        }
    }
    // The new texts go in, the old ones come out into the edits.
    swapCells(edits);
    return edits;
}

namespace {

// Changes every plate through change(plate) -> the new text (or the same text when nothing is to
// change) and keeps, per changed row, what brings the old plate back: a mask of the spaces where
// the plain text is the shorter one, else the old text.
template <typename Change> bool changeSpaces(ListRows& v, ListStore::SpaceEdits& edits, Change&& change)
{
    bool any = false;
    for (size_t i = 0; i < v.size(); ++i) {
        PackedText& cell = v[i].first;
        const QString p = cell.toString();
        QString changed = change(p);
        if (changed == p)
            continue;
        // plain is the text without the spaces and spaced the one with them: the old plate is
        // plain when inserting, spaced when removing.
        const QString& plain = edits.inserted ? p : changed;
        const QString& spaced = edits.inserted ? changed : p;
        quint32 mask = 0;
        // A change beyond spaces, or a spaced text over 32 characters, keeps the old text whole in
        // edits.longer for swapCells.
        if (spaceMask(plain, spaced, mask)) {
            edits.rows.push_back(qint32(i));
            edits.masks.push_back(mask);
        } else {
            edits.longer.rows.push_back(qint32(i));
            edits.longer.texts.push_back(p);
        }
        cell = changed;
        any = true;
    }
    compact(edits, v.size());
    return any;
}

}  // namespace

ListStore::SpaceEdits ListStore::removeSpacesKeep()
{
    SpaceEdits edits;
    edits.inserted = false;
    const bool any = changeSpaces(m_rows.mut(), edits, [](const QString& p) {
        if (!p.contains(u' '))
            return p;
        QString plain = p;
        plain.remove(u' ');
        return plain;
    });
    if (any) {
        cellsChanged(0, count() - 1, 1, 1);
        touched();
    }
    return edits;
}

ListStore::SpaceEdits ListStore::insertSpacesKeep()
{
    SpaceEdits edits;
    edits.inserted = true;
    const bool any = changeSpaces(m_rows.mut(), edits, [](const QString& p) { return EntryRules::SpacePlate(p); });
    if (any) {
        cellsChanged(0, count() - 1, 1, 1);
        touched();
    }
    return edits;
}

void ListStore::undoSpaces(SpaceEdits& edits)
{
    // A removal is undone by inserting the masked spaces again, an insertion by taking them out.
    applySpaceEdits(edits, !edits.inserted);
}

void ListStore::redoSpaces(SpaceEdits& edits)
{
    applySpaceEdits(edits, edits.inserted);
}

void ListStore::applySpaceEdits(SpaceEdits& edits, bool insert)
{
    if (edits.empty())
        return;
    ListRows& v = m_rows.mut();
    // The masked rows take or lose their spaces by the mask; the long ones exchange their texts.
    forEachMask(edits, [&](size_t row, quint32 mask) {
        // Each row is either masked or in longer, never both, so the two steps touch different
        // rows.
        PackedText& p = v[row].first;
        p = insert ? withMasked(p.toString(), mask) : withoutMasked(p.toString(), mask);
    });
    // swapCells exchanges again, so successive undos and redos alternate the texts held in longer.
    swapCells(edits.longer);
    cellsChanged(0, count() - 1, 1, 1);
    touched();
}

ListSorting::SortEdit ListSorting::columnClickedKeep(int column)
{
    SortEdit edit;
    edit.oldColumn = m_sortColumn;
    edit.oldAscending = m_sortAscending;
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    edit.newColumn = m_sortColumn;
    edit.newAscending = m_sortAscending;
    // The order is kept so that undo and redo replay it through applyOrder without sorting again.
    edit.order = sortBy(m_sortColumn, m_sortAscending);
    return edit;
}

void ListSorting::undoSort(const SortEdit& edit)
{
    applyOrder(edit.order, true);
    m_sortColumn = edit.oldColumn;
    m_sortAscending = edit.oldAscending;
}

void ListSorting::redoSort(const SortEdit& edit)
{
    applyOrder(edit.order, false);
    m_sortColumn = edit.newColumn;
    m_sortAscending = edit.newAscending;
}
