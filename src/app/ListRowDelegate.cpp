#include "app/ListRowDelegate.h"

#include "lists/AccessListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QTreeView>

ListRowDelegate::ListRowDelegate(QTreeView* view, const AccessListModel* hosts)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_hosts(hosts)
{}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    OnDrawItem(painter, option, index);
}

void ListRowDelegate::OnDrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Without the keyboard focus (an open popup menu of its own does not count as losing it)
    // the device list draws its selection in the inactive-selection colour, so what ">>>" sends
    // to can always be seen. A selected device whose last send failed stays red all the same:
    // after a send the focus is on the button, and the marks tell which cameras to look at. An
    // unselected failed device keeps its paler colour.
    bool inactiveSelection = false;
    if (m_hosts) {
        inactiveSelection = !m_view->hasFocus()
            && !(QApplication::activePopupWidget() && m_view->window()->focusWidget() == m_view)
            && m_hosts->isSelected(index.row()) && m_hosts->mark(index.row()) != 1;
    }

    QColor background = option.palette.color(QPalette::Base);
    QColor text = option.palette.color(QPalette::Text);
    const QVariant brush = index.data(Qt::BackgroundRole);
    if (brush.canConvert<QBrush>()) {
        if (inactiveSelection) {
            background = option.palette.color(QPalette::Inactive, QPalette::Highlight);
            text = option.palette.color(QPalette::Inactive, QPalette::HighlightedText);
        } else {
            background = brush.value<QBrush>().color();
        }
    }
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, background);
    painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    // Narrow columns (the hidden user name and password of the device list) stay empty.
    if (m_view->header()->sectionSize(index.column()) > 4) {
        int textLeft = 4;
        // A device reached over plain http carries its mark before the host name.
        if (const QVariant icon = index.data(Qt::DecorationRole); icon.canConvert<QIcon>()) {
            const int side = std::min(16, r.height() - 2);
            icon.value<QIcon>().paint(painter, QRect(r.left() + 2, r.top() + (r.height() - side) / 2, side, side));
            textLeft = side + 5;
        }
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(r.adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}
