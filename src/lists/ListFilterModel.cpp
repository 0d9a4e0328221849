/*
 * Shows an AccessListModel either whole or through an EntryFilter. When filtering, m_rows holds
 * the matching source rows in ascending order, and shown row i is m_rows[i]. setFilter builds
 * m_rows by scanning the whole list, or only the previous m_rows when the new filter narrows the
 * old one and m_rowsCurrent says the list has not changed since. Source signals are passed on one
 * to one when unfiltered. When filtering, appended rows are matched and appended, while removals,
 * mid-list inserts, resets and layout changes rebuild m_rows inside a model reset or a layout
 * change. shownRow relies on m_rows being ascending, and every path that changes m_rows keeps that
 * order.
 */
#include "lists/ListFilterModel.h"

#include "lists/AccessListModel.h"

#include <algorithm>

ListFilterModel::ListFilterModel(AccessListModel* source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &ListFilterModel::onSourceAboutToBeReset);
    connect(source, &QAbstractItemModel::modelReset, this, &ListFilterModel::onSourceReset);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &ListFilterModel::onSourceLayoutAboutToChange);
    connect(source, &QAbstractItemModel::layoutChanged, this, &ListFilterModel::onSourceLayoutChanged);
    connect(source, &QAbstractItemModel::dataChanged, this, &ListFilterModel::onSourceDataChanged);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &ListFilterModel::onSourceRowsAboutToBeInserted);
    connect(source, &QAbstractItemModel::rowsInserted, this, &ListFilterModel::onSourceRowsInserted);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ListFilterModel::onSourceRowsAboutToBeRemoved);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &ListFilterModel::onSourceRowsRemoved);
}

void ListFilterModel::setFilter(const EntryFilter& filter)
{
    // Clearing the filter leaves filtering mode through a reset and frees m_rows. This is a no-op
    // when the model is already unfiltered.
    if (filter.isEmpty()) {
        if (!m_filtering)
            return;
        beginResetModel();
        m_filtering = false;
        m_filter = filter;
        std::vector<int>().swap(m_rows);
        markRowsStale();
        endResetModel();
        return;
    }
    // Only the filter text is compared: an equal text keeps the current rows without a reset.
    if (m_filtering && filter.text() == m_filter.text())
        return;
    // Without a change of the list since the last pass the shown rows are current.
    const bool narrowing = m_filtering && m_rowsCurrent && filter.narrows(m_filter);
    beginResetModel();
    m_filter = filter;
    // With narrowing, only the rows shown before are tested. This is correct only when every row
    // matching the new filter also matched the old one.
    rebuild(narrowing);
    m_filtering = true;
    endResetModel();
}

void ListFilterModel::rebuild(bool narrowing)
{
    // Validity texts repeat from row to row: the answer for a second cell equal to the one
    // before is reused.
    const PackedText* lastSecond = nullptr;
    bool lastMatched = false;
    // The plate is tested first, and the second cell only when the plate fails. For example, rows
    // 5 and 6 with equal validity texts call matchesSecond once. lastSecond points into the source
    // and is used only within this one pass.
    auto matches = [&](int r) {
        const ListEntry& e = m_source->entry(r);
        if (e.first.withView([&](QStringView plate) { return m_filter.matchesPlate(plate); }))
            return true;
        if (!lastSecond || !(e.second == *lastSecond)) {
            lastMatched = e.second.withView([&](QStringView second) { return m_filter.matchesSecond(second); });
            lastSecond = &e.second;
        }
        return lastMatched;
    };
    std::vector<int> rows;
    if (narrowing) {
        rows.reserve(m_rows.size());
        for (int r : m_rows)
            if (matches(r))
                rows.push_back(r);
    } else {
        const int n = m_source->count();
        for (int r = 0; r < n; ++r)
            if (matches(r))
                rows.push_back(r);
    }
    m_rows.swap(rows);
    m_rowsCurrent = true;
}

bool ListFilterModel::matchesRow(int sourceRow) const
{
    // Tests the whole entry with no cache; used for rows appended one by one.
    return m_filter.matches(m_source->entry(sourceRow));
}

void ListFilterModel::markRowsStale()
{
    m_rowsCurrent = false;
}

int ListFilterModel::shownCount() const
{
    return m_filtering ? int(m_rows.size()) : m_source->count();
}

int ListFilterModel::sourceRow(int shownRow) const
{
    if (shownRow < 0 || shownRow >= shownCount())
        return -1;
    return m_filtering ? m_rows[size_t(shownRow)] : shownRow;
}

int ListFilterModel::shownRow(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= m_source->count())
        return -1;
    if (!m_filtering)
        return sourceRow;
    // Binary search on the ascending m_rows: a source row that is filtered out maps to -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
    return (it != m_rows.end() && *it == sourceRow) ? int(it - m_rows.begin()) : -1;
}

std::span<const int> ListFilterModel::sourceRows(int first, int last) const
{
    // Unfiltered, this returns an empty span rather than the identity range, so callers must
    // handle the unfiltered case themselves.
    first = std::max(first, 0);
    last = std::min(last, int(m_rows.size()) - 1);
    if (!m_filtering || first > last)
        return {};
    return std::span<const int>(m_rows.data() + first, size_t(last - first + 1));
}

std::vector<int> ListFilterModel::shownRows() const
{
    if (m_filtering)
        return m_rows;
    std::vector<int> all(size_t(m_source->count()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return all;
}

std::vector<int> ListFilterModel::shownSelectedRows() const
{
    if (!m_filtering)
        return m_source->selectedRows();
    std::vector<int> out;
    // Skips the scan when nothing in the source is selected.
    if (m_source->selectedCount() == 0)
        return out;
    for (int r : m_rows)
        if (m_source->entry(r).selected)
            out.push_back(r);
    return out;
}

int ListFilterModel::shownSelectedCount() const
{
    if (!m_filtering || m_source->selectedCount() == 0)
        return m_source->selectedCount();
    int n = 0;
    for (int r : m_rows)
        n += m_source->entry(r).selected ? 1 : 0;
    return n;
}

QModelIndex ListFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= shownCount() || column >= m_source->columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

int ListFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownCount();
}

int ListFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant ListFilterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = sourceRow(index.row());
    if (row < 0)
        return {};
    return m_source->data(m_source->index(row, index.column()), role);
}

QVariant ListFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source->headerData(section, orientation, role);
}

void ListFilterModel::onSourceAboutToBeReset()
{
    beginResetModel();
}

void ListFilterModel::onSourceReset()
{
    // The reset may replace every row, so a filtered view is rebuilt from a full scan.
    markRowsStale();
    if (m_filtering)
        rebuild(false);
    endResetModel();
}

void ListFilterModel::onSourceLayoutAboutToChange()
{
    emit layoutAboutToBeChanged();
    // The list moves its own persistent indexes along; ours follow through them.
    m_layoutProxy = persistentIndexList();
    m_layoutSource.clear();
    m_layoutSource.reserve(m_layoutProxy.size());
    // Records each shown persistent index as a source persistent index before the source reorders
    // its rows.
    for (const QModelIndex& i : std::as_const(m_layoutProxy))
        m_layoutSource.append(QPersistentModelIndex(m_source->index(sourceRow(i.row()), i.column())));
}

void ListFilterModel::onSourceLayoutChanged()
{
    markRowsStale();
    if (m_filtering)
        rebuild(false);
    QModelIndexList to;
    to.reserve(m_layoutProxy.size());
    for (const QPersistentModelIndex& s : std::as_const(m_layoutSource)) {
        // After the move, each source index gives its new source row, and shownRow maps it back. A
        // row the rebuilt filter no longer shows gets an invalid index.
        const int row = s.isValid() ? shownRow(s.row()) : -1;
        to.append(row >= 0 ? index(row, s.column()) : QModelIndex());
    }
    changePersistentIndexList(m_layoutProxy, to);
    m_layoutProxy.clear();
    m_layoutSource.clear();
    emit layoutChanged();
}

void ListFilterModel::onSourceDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A changed text makes the folded plates stale; a selection change (background only) does not.
    if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
        markRowsStale();
    int first = topLeft.row();
    int last = bottomRight.row();
    if (m_filtering) {
        // An edited row stays shown until the filter changes, so it does not vanish under the cursor.
        first = int(std::lower_bound(m_rows.begin(), m_rows.end(), first) - m_rows.begin());
        last = int(std::upper_bound(m_rows.begin(), m_rows.end(), last) - m_rows.begin()) - 1;
        if (first > last)
            return;
    }
    emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

void ListFilterModel::onSourceRowsAboutToBeInserted(const QModelIndex&, int first, int last)
{
    // Unfiltered, the insert is forwarded as is; the matching endInsertRows comes in
    // onSourceRowsInserted.
    if (!m_filtering) {
        beginInsertRows(QModelIndex(), first, last);
        return;
    }
    // Rows put anywhere but at the end move the rows after them.
    if (first != m_source->count()) {
        // m_resetting tells onSourceRowsInserted to close this reset rather than append.
        m_resetting = true;
        beginResetModel();
    }
}

void ListFilterModel::onSourceRowsInserted(const QModelIndex&, int first, int last)
{
    if (!m_filtering) {
        markRowsStale();
        endInsertRows();
        return;
    }
    if (m_resetting) {
        m_resetting = false;
        markRowsStale();
        rebuild(false);
        endResetModel();
        return;
    }
    // An appended row is beyond every row already in m_rows, so adding the matches at the end
    // keeps m_rows ascending and needs only an insert signal.
    std::vector<int> added;
    for (int r = first; r <= last; ++r)
        if (matchesRow(r))
            added.push_back(r);
    if (added.empty())
        return;
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at + int(added.size()) - 1);
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    endInsertRows();
}

void ListFilterModel::onSourceRowsAboutToBeRemoved(const QModelIndex&, int first, int last)
{
    if (!m_filtering) {
        beginRemoveRows(QModelIndex(), first, last);
        return;
    }
    // Any removal shifts the source rows stored after it, so a filtered view is rebuilt inside a
    // reset.
    m_resetting = true;
    beginResetModel();
}

void ListFilterModel::onSourceRowsRemoved(const QModelIndex&, int, int)
{
    // Stale in both modes: a later narrowing must not reuse rows from before the removal.
    markRowsStale();
    if (!m_filtering) {
        endRemoveRows();
        return;
    }
    m_resetting = false;
    rebuild(false);
    endResetModel();
}
