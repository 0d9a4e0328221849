/*
 * Implements the cells, single and bulk row changes, selection and failure marks of a list store.
 * Single-row changes are framed by aboutToInsert/didInsert or reported through cellsChanged and
 * rowLookChanged; bulk changes sit between one aboutToReset and didReset, followed by one
 * selection notice. Changes of content or order end with touched(), which bumps the revision and
 * calls the content listener, while selection and mark changes never call it. The methods here
 * that write the selected flags also keep m_selectedCount in step, either by adjusting it per
 * change or by recounting.
 */
#include "lists/ListStore.h"

#include "lists/EntryRules.h"
#include <algorithm>
#include <numeric>

// Whatever the stored password, the same text is shown, so its length tells nothing of the real
// one.
const QString ListStore::kPasswordMask = QStringLiteral("************");

ListStore::ListStore(Kind kind)
    : ListSorting(kind)
{}

QString ListStoreRows::cell(int row, int column) const
{
    // Callers may pass any row or column and get empty text back instead of reading past the
    // vector.
    if (row < 0 || row >= count())
        return {};
    const ListEntry& e = entry(row);
    switch (column) {
    case 0: return e.captionText();
    case 1: return e.first.toString();
    case 2: return e.second.toString();
    default: return {};
    }
}

void ListStore::setCell(int row, int column, const QString& text)
{
    // Writes outside columns 0..2 are dropped without any notice.
    if (row < 0 || row >= count() || column < 0 || column > 2)
        return;
    ListEntry& e = m_rows[static_cast<size_t>(row)];
    switch (column) {
    case 0: e.caption = text; break;
    case 1: e.first = text; break;
    case 2: e.second = text; break;
    }
    // Views hear of the one cell first; touched() then counts the change as content for the
    // autosave.
    cellsChanged(row, row, column, column);
    touched();
}

// A linear scan that stops at the first hit, so duplicates after it are never reported.
int ListStore::findItem(const QString& text, int column) const
{
    if (column < 0 || column > 2)
        return -1;
    const int n = count();
    for (int r = 0; r < n; ++r) {
        const ListEntry& e = m_rows[static_cast<size_t>(r)];
        switch (column) {
        case 0:
            // Column 0 compares the caption text ignoring letter case, so "abc" finds "ABC";
            // columns 1 and 2 compare exactly.
            if (e.captionText().compare(text, Qt::CaseInsensitive) == 0)
                return r;
            break;
        case 1:
            if (e.first == text)
                return r;
            break;
        case 2:
            if (e.second == text)
                return r;
            break;
        }
    }
    return -1;
}

int ListStore::append(const QString& first, const QString& second)
{
    const int row = count();
    // The view's insert frame must open before the push and close after it, at the index the row
    // will take.
    aboutToInsert(row);
    ListEntry e;
    e.first = first;
    e.second = second;
    // Numbers count from one: with 3 rows the new row sits at index 3 and is numbered 4.
    e.rowNumber = row + 1;
    m_rows.push_back(std::move(e));
    didInsert();
    touched();
    return row;
}

int ListStore::appendHost(const QString& host, const QString& user, const QString& password)
{
    const int row = count();
    aboutToInsert(row);
    ListEntry e;
    // A non-null caption makes column 0 sort and show this text rather than the row number.
    e.caption = host;
    e.first = user;
    e.second = password;
    e.rowNumber = row + 1;
    m_rows.push_back(std::move(e));
    didInsert();
    touched();
    return row;
}

int ListStore::addOrUpdate(const QString& first, const QString& second, bool update)
{
    if (!update)
        return append(first, second);
    // Matching is exact on column 1, unlike findItem's case-blind column 0.
    int row = findItem(first, 1);
    if (row >= 0) {
        // Column 2 is rewritten only when it differs, so an unchanged row costs no revision or
        // notice.
        if (m_rows[static_cast<size_t>(row)].second != second)
            setCell(row, 2, second);
    } else {
        row = append(first, second);
    }
    // Applies to a found row and a new one alike; setSelected does nothing for a row already
    // selected.
    setSelected(row, true);
    notifyScrollTo(row);
    return row;
}

void ListStore::replaceAll(ListRows&& rows)
{
    aboutToReset();
    m_rows = std::move(rows);
    // One pass over a list that may hold a million rows: numbers for new rows, and the selection.
    ListRows& v = m_rows.mut();
    int selected = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        ListEntry& e = v[i];
        // Only rows with no number and no caption are numbered: at index 0..2 they become 1, 2, 3;
        // host rows and rows read with their own number keep them.
        if (e.rowNumber == 0 && e.caption.isNull())
            e.rowNumber = static_cast<qint32>(i + 1);
        selected += e.selected ? 1 : 0;
    }
    // The count is set before didReset so views rebuilding on the reset read the new count.
    m_selectedCount = selected;
    didReset();
    notifySelectionReset();
    touched();
}

void ListStore::appendAll(ListRows&& rows)
{
    // Empty input sends no notices and leaves the revision alone.
    if (rows.empty())
        return;
    if (m_rows.empty()) {
        // Taking the vector over avoids holding two copies of a large list at once.
        replaceAll(std::move(rows));
        return;
    }
    aboutToReset();
    const size_t base = m_rows.size();
    m_rows.reserve(base + rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ListEntry& e = rows[i];
        if (e.rowNumber == 0 && e.caption.isNull())
            e.rowNumber = static_cast<qint32>(base + i + 1);
        m_rows.push_back(std::move(e));
    }
    // Appended rows may carry their own selected flags, so the whole list is counted again.
    recountSelection();
    didReset();
    notifySelectionReset();
    touched();
}

void ListStore::clearList()
{
    aboutToReset();
    m_rows = ListRows();
    m_selectedCount = 0;
    didReset();
    // Column -1 leaves device rows unsorted, since compareRows and sortBy do nothing outside 0..2;
    // the device list's direction is left as it was.
    if (kind() == Kind::Host) {
        m_sortColumn = -1;
    } else {
        m_sortColumn = 0;
        m_sortAscending = true;
    }
    notifySelectionReset();
    touched();
}

ListRows ListStore::takeRows()
{
    aboutToReset();
    const SharedRows::Ptr held = m_rows.exchange(nullptr);
    // A saver or an undo step holding the same rows keeps them as they are.
    ListRows rows = held.use_count() == 1 ? std::move(*held) : *held;
    m_selectedCount = 0;
    didReset();
    notifySelectionReset();
    touched();
    return rows;
}

bool ListSelection::isSelected(int row) const
{
    return row >= 0 && row < count() && m_rows[static_cast<size_t>(row)].selected;
}

void ListSelection::setSelected(int row, bool selected)
{
    // Out-of-range rows are ignored, and an unchanged state returns before the count or any notice
    // moves.
    if (row < 0 || row >= count())
        return;
    ListEntry& e = m_rows[static_cast<size_t>(row)];
    if (e.selected == selected)
        return;
    e.selected = selected;
    m_selectedCount += selected ? 1 : -1;
    rowLookChanged(row);
    notifyRowSelection(row, selected);
}

int ListSelection::setRowsSelected(int first, int last, bool selected)
{
    // The range is clamped; on an empty list last becomes -1 and the loop never runs, so -1 is
    // returned with no notice.
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    int changed = -1;
    for (int row = first; row <= last; ++row) {
        ListEntry& e = m_rows[static_cast<size_t>(row)];
        if (e.selected != selected) {
            e.selected = selected;
            changed = row;
            m_selectedCount += selected ? 1 : -1;
        }
    }
    if (changed >= 0)
        notifyRowFlags();
    return changed;
}

int ListSelection::setRowsSelected(std::span<const int> rows, bool selected)
{
    int changed = -1;
    for (int row : rows) {
        // Out-of-range indices are skipped; a repeated index changes nothing the second time, so
        // the count stays right.
        if (row < 0 || row >= count())
            continue;
        ListEntry& e = m_rows[static_cast<size_t>(row)];
        if (e.selected != selected) {
            e.selected = selected;
            m_selectedCount += selected ? 1 : -1;
            changed = row;
        }
    }
    if (changed >= 0)
        notifyRowFlags();
    return changed;
}

void ListSelection::setSelection(std::span<const int> rows)
{
    // Clearing first and recounting after make duplicates and out-of-range entries in the list
    // harmless.
    for (ListEntry& e : m_rows)
        e.selected = false;
    for (int row : rows)
        if (row >= 0 && row < count())
            m_rows[static_cast<size_t>(row)].selected = true;
    recountSelection();
    if (count() > 0)
        notifyRowFlags();
    notifySelectionReset();
}

int ListSelection::firstSelected() const
{
    // The count lets an empty selection answer without scanning the rows.
    if (m_selectedCount == 0)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected)
            return static_cast<int>(i);
    return -1;
}

std::vector<int> ListSelection::selectedRows() const
{
    std::vector<int> out;
    // Reserving by the count gives the vector its final size in one allocation.
    out.reserve(static_cast<size_t>(m_selectedCount));
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected)
            out.push_back(static_cast<int>(i));
    return out;
}

void ListSelection::selectAll()
{
    for (ListEntry& e : m_rows)
        e.selected = true;
    m_selectedCount = count();
    if (count() > 0)
        notifyRowFlags();
    notifySelectionReset();
}

int ListSelection::deselectAll()
{
    // Tracks the highest index cleared: with rows 2 and 7 selected, 7 is returned.
    int last = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected) {
            m_rows[i].selected = false;
            last = static_cast<int>(i);
        }
    }
    m_selectedCount = 0;
    if (last >= 0)
        notifyRowFlags();
    notifySelectionReset();
    return last;
}

int ListSelection::mark(int row) const
{
    // Out-of-range rows read as mark 0, "none".
    return (row >= 0 && row < count()) ? m_rows[static_cast<size_t>(row)].mark : 0;
}

void ListSelection::setMark(int row, int mark)
{
    if (row < 0 || row >= count())
        return;
    // Narrowed to qint8, which holds the -1, 0 and 1 marks; marks are not content, so no
    // touched().
    m_rows[static_cast<size_t>(row)].mark = static_cast<qint8>(mark);
    rowLookChanged(row);
}

int ListSelection::selectMarked(int mark)
{
    int selected = 0;
    for (ListEntry& e : m_rows) {
        // The selection is overwritten: with mark 1 on rows 0 and 4 only, those two end selected
        // and 2 is returned.
        e.selected = e.mark == mark;
        selected += e.selected ? 1 : 0;
    }
    m_selectedCount = selected;
    if (count() > 0)
        notifyRowFlags();
    notifySelectionReset();
    return selected;
}

int ListSelection::countMarked(int mark) const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [mark](const ListEntry& e) { return e.mark == mark; }));
}

void ListSelection::resetMarks()
{
    for (ListEntry& e : m_rows)
        e.mark = 0;
    if (count() > 0)
        notifyRowFlags();
}

void ListSelection::recountSelection()
{
    m_selectedCount
        = static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const ListEntry& e) { return e.selected; }));
}

QString ListStore::displayText(int row, int column) const
{
    // Plate lists show column 2 through ValidityText and device lists as the mask; other kinds and
    // columns show the stored text.
    if (column == 2) {
        if (kind() == Kind::Plate)
            return EntryRules::ValidityText(cell(row, 2));
        if (kind() == Kind::Host)
            return kPasswordMask;
    }
    return cell(row, column);
}
