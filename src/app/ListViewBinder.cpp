/*
 * Binds a tree view to an AccessListModel, directly or through a ListFilterModel, and keeps the
 * view's selection model and the model's per-row selected flags in agreement both ways. bind()
 * gives the view its model and keeps every connection in m_connections, so setModel can drop them
 * before switching. m_updating, set through Guard, stops echoes: a change copied from view to
 * flags, or from flags to view, is not copied back. View rows map to list rows through the
 * filter's sourceRow and sourceRows, and back through shownRow. syncFromModel rebuilds the whole
 * view selection from the flags after resets, filter resets and sorts.
 */
#include "app/ListViewBinder.h"

#include "lists/AccessListModel.h"
#include "lists/ListFilterModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {
// Sets a flag for the life of a scope.
class Guard
{
public:
    // Guard saves the old value and restores it, so a nested guard leaves the flag set until the
    // outermost one ends.
    explicit Guard(bool& flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = true;
    }
    ~Guard() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};
}  // namespace

ListViewBinder::ListViewBinder(QTreeView* view, AccessListModel* model, bool perRowEvents, ListFilterModel* filter)
    : QObject(view)
    , m_view(view)
    , m_model(model)
    , m_perRowEvents(perRowEvents)
    , m_filter(filter)
{
    bind();
}

void ListViewBinder::setModel(AccessListModel* model, ListFilterModel* filter)
{
    if (model == m_model && filter == m_filter)
        return;
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model = model;
    m_filter = filter;
    // The view keeps its columns' widths: only the rows it shows change.
    const QByteArray columns = m_view->header()->saveState();
    // Giving the view a new model also gives it a new selection model. The replaced one is deleted
    // here, deferred.
    QItemSelectionModel* oldSelection = m_view->selectionModel();
    bind();
    m_view->header()->restoreState(columns);
    if (oldSelection && oldSelection != m_view->selectionModel())
        oldSelection->deleteLater();
}

void ListViewBinder::bind()
{
    AccessListModel* model = m_model;
    // The model is set before connecting, because setModel replaces the selection model the first
    // connection listens to.
    m_view->setModel(viewModel());
    m_connections = {
        connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListViewBinder::onViewSelectionChanged),
        connect(model, &AccessListModel::rowSelectionChanged, this, &ListViewBinder::onRowSelectionChanged),
        connect(model, &AccessListModel::selectionReset, this, &ListViewBinder::syncFromModel),
        connect(model, &AccessListModel::scrollToRowRequested, this, &ListViewBinder::onScrollRequested),
        connect(model, &AccessListModel::rowFlagsChanged, m_view->viewport(), qOverload<>(&QWidget::update)),
        connect(viewModel(), &QAbstractItemModel::layoutAboutToBeChanged, this, &ListViewBinder::onLayoutAboutToChange),
    };
    // A new filter shows other rows: their selection comes from the flags again.
    if (m_filter)
        m_connections.push_back(
            connect(m_filter, &QAbstractItemModel::modelReset, this, &ListViewBinder::syncFromModel));
    syncFromModel();
}

QAbstractItemModel* ListViewBinder::viewModel() const
{
    return m_filter ? static_cast<QAbstractItemModel*>(m_filter) : m_model;
}

bool ListViewBinder::filtering() const
{
    return m_filter && m_filter->isFiltering();
}

int ListViewBinder::viewRow(int listRow) const
{
    // shownRow gives a negative row for a list row the filter hides; callers skip those.
    return m_filter ? m_filter->shownRow(listRow) : listRow;
}

void ListViewBinder::onViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_updating)
        return;
    Guard guard(m_updating);
    // Deselections first: after a plain click the row that became selected is the last one
    // reported, so the editor ends with its values.
    const auto apply = [this](const QItemSelection& ranges, bool state) {
        for (const QItemSelectionRange& range : ranges) {
            if (m_perRowEvents) {
                // Per-row path: a click over view rows 3..5 calls setSelected three times, and
                // each call can raise rowSelectionChanged.
                for (int row = range.top(); row <= range.bottom(); ++row)
                    m_model->setSelected(m_filter ? m_filter->sourceRow(row) : row, state);
                continue;
            }
            // Range path: one call per range. A negative result means no row changed, so no signal
            // is sent.
            const int last = filtering()
                ? m_model->setRowsSelected(m_filter->sourceRows(range.top(), range.bottom()), state)
                : m_model->setRowsSelected(range.top(), range.bottom(), state);
            if (last >= 0)
                emit rangeSelectionChanged(last, state);
        }
    };
    apply(deselected, false);
    apply(selected, true);
}

void ListViewBinder::onRowSelectionChanged(int row, bool selected)
{
    if (m_updating)
        return;
    // A row the filter hides has nothing to select in the view.
    const int shown = viewRow(row);
    if (shown < 0)
        return;
    Guard guard(m_updating);
    const QModelIndex index = viewModel()->index(shown, 0);
    m_view->selectionModel()->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void ListViewBinder::syncFromModel()
{
    // The guard keeps the select below from being written back into the flags.
    Guard guard(m_updating);
    QItemSelection selection;
    const ListRows& rows = m_model->entries();
    QAbstractItemModel* shown = viewModel();
    const bool filtered = filtering();
    const int n = filtered ? m_filter->shownCount() : static_cast<int>(rows.size());
    const auto selectedAt
        = [&](int row) { return rows[static_cast<size_t>(filtered ? m_filter->sourceRow(row) : row)].selected; };
    const int lastColumn = m_model->columnCount() - 1;
    // With no flag set, the empty selection together with ClearAndSelect just clears the view.
    if (m_model->selectedCount() > 0) {
        int row = 0;
        // Flags 0,1,1,0,1,0 over view rows 0..5 give the ranges 1..2 and 4..4, each across all
        // columns.
        while (row < n) {
            if (!selectedAt(row)) {
                ++row;
                continue;
            }
            const int first = row;
            while (row < n && selectedAt(row))
                ++row;
            selection.append(QItemSelectionRange(shown->index(first, 0), shown->index(row - 1, lastColumn)));
        }
    }
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The delegate paints from the flags, so the shown rows are repainted even when the selection
    // model saw no change.
    m_view->viewport()->update();
}

void ListViewBinder::onScrollRequested(int row)
{
    const int shown = viewRow(row);
    if (shown >= 0)
        m_view->scrollTo(viewModel()->index(shown, 0), QAbstractItemView::EnsureVisible);
}

void ListViewBinder::onLayoutAboutToChange()
{
    // A sort moves every row; dropping the view's copy of the selection first spares the
    // selection model from following each selected row. It is rebuilt from the flags after.
    Guard guard(m_updating);
    // Cleared under the guard, so these deselections do not clear the flags.
    m_view->selectionModel()->clearSelection();
}
