#pragma once
// Paints the rows of the window's list views through the window's drawing handler.

#include <QStyledItemDelegate>

class TFormMain;
class QTreeView;

class ListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ListRowDelegate(TFormMain* form, QTreeView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TFormMain* m_form;
    QTreeView* m_view;
};
