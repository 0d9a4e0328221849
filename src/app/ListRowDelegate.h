#pragma once
// Paints the rows of the window's list views: the row colours, the grid lines, the http mark, and
// for the device list its selection while the list has no focus.

#include <QStyledItemDelegate>

class AccessListModel;
class QTreeView;

class ListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // hosts: the device list when view shows it (its failure marks decide the selection's colour), else nullptr.
    ListRowDelegate(QTreeView* view, const AccessListModel* hosts = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void OnDrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    QTreeView* m_view;
    const AccessListModel* m_hosts;
};
