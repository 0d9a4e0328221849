#include "app/ListRowDelegate.h"

#include "app/UMain.h"

#include <QTreeView>

ListRowDelegate::ListRowDelegate(TFormMain* form, QTreeView* view)
    : QStyledItemDelegate(view)
    , m_form(form)
    , m_view(view)
{}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_form->OnDrawItem(m_view, painter, option, index);
}
