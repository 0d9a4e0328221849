#pragma once
// What a list view shows of a list: every row, or, while a find filter is on, the rows that
// match it, in list order. Keeps a vector of the matching rows, rebuilt in one pass per
// keystroke; the list model's own row-based interface stays in list rows, and this class maps
// between the rows shown and the rows of the list.

#include "lists/EntryFilter.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <span>
#include <vector>

class AccessListModel;

class ListFilterModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ListFilterModel(AccessListModel* source, QObject* parent = nullptr);

    AccessListModel* source() const { return m_source; }

    // Shows the rows that match; an empty filter shows every row. One reset of the view.
    void setFilter(const EntryFilter& filter);
    const EntryFilter& filter() const { return m_filter; }
    bool isFiltering() const { return m_filtering; }

    int shownCount() const;
    // List row of a shown row, and the shown row of a list row (-1 when hidden).
    int sourceRow(int shownRow) const;
    int shownRow(int sourceRow) const;
    bool isShown(int sourceRow) const { return shownRow(sourceRow) >= 0; }
    // List rows of shown rows first..last (valid only while filtering).
    std::span<const int> sourceRows(int first, int last) const;
    // Every shown list row, ascending.
    std::vector<int> shownRows() const;
    // The selected list rows among the shown ones, ascending, and their number.
    std::vector<int> shownSelectedRows() const;
    int shownSelectedCount() const;

    // The view asks for an index of every row when it lays out a list: answered without the
    // base class's virtual calls for the counts.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void onSourceAboutToBeReset();
    void onSourceReset();
    void onSourceLayoutAboutToChange();
    void onSourceLayoutChanged();
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void onSourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void onSourceRowsInserted(const QModelIndex& parent, int first, int last);
    void onSourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onSourceRowsRemoved(const QModelIndex& parent, int first, int last);

    bool matchesRow(int sourceRow) const;
    // Called on any change of the list's texts or order: the shown rows may be stale then, so the
    // next filter looks at every row, not only at the rows the last one kept.
    void markRowsStale();
    void rebuild(bool narrowing);

    AccessListModel* m_source;
    EntryFilter m_filter;
    bool m_filtering = false;
    std::vector<int> m_rows;  // shown list rows, ascending (filtering only)
    // No row changed its texts or place since the last pass; each row is matched on its own cells,
    // folded while compared, so a first keystroke makes no copy of the list.
    bool m_rowsCurrent = false;
    bool m_resetting = false;
    QList<QPersistentModelIndex> m_layoutSource;
    QModelIndexList m_layoutProxy;
};
