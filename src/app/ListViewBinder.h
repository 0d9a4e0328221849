#pragma once
// Keeps a view's selection and its list model's selection flags in step. The flags are the
// truth (the commands read them); clicks in the view become per-row flag changes, so the
// model's rowSelectionChanged reaches the window's selection handlers, and changes made by
// the model show in the view.

#include <QObject>

#include <vector>

class AccessListModel;
class ListFilterModel;
class QAbstractItemModel;
class QItemSelection;
class QTreeView;

class ListViewBinder : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of the view. perRowEvents: every row a click changes raises the model's
    // rowSelectionChanged (the device list, whose rows carry marks); otherwise a range changes
    // in one pass and rangeSelectionChanged names the last row it changed, so selecting a
    // million rows stays quick.
    // filter: when given, the view shows it instead of the list, and view rows are mapped to list
    // rows through it (a find filter shows only the matching rows).
    ListViewBinder(QTreeView* view, AccessListModel* model, bool perRowEvents, ListFilterModel* filter = nullptr);

    QTreeView* view() const { return m_view; }
    AccessListModel* model() const { return m_model; }
    ListFilterModel* filter() const { return m_filter; }

    // The view shows another list (through its own filter): one switch of the view's model, the
    // list's rows are not touched.
    void setModel(AccessListModel* model, ListFilterModel* filter);

    // Rebuilds the view's selection from the flags, as runs of rows.
    void syncFromModel();

signals:
    // A range of rows changed state through the view; lastChanged is the last row that did.
    void rangeSelectionChanged(int lastChanged, bool selected);

private:
    void bind();
    void onViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onRowSelectionChanged(int row, bool selected);
    void onScrollRequested(int row);
    void onLayoutAboutToChange();
    bool filtering() const;
    int viewRow(int listRow) const;
    QAbstractItemModel* viewModel() const;

    QTreeView* m_view;
    AccessListModel* m_model;
    bool m_perRowEvents;
    ListFilterModel* m_filter;
    bool m_updating = false;
    std::vector<QMetaObject::Connection> m_connections;
};
