#include "app/ListView.h"

#include <QAbstractTableModel>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// More rows than any window shows at once.
constexpr int kManyRows = 256;
}  // namespace

ListView::ListView(QWidget* parent)
    : QTreeView(parent)
{
    // A flat list of rows of one height: the view lays out a million rows without asking each.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are painted whole by the window's drawing handler, without a style focus frame.
    setAllColumnsShowFocus(false);
    setSortingEnabled(false);
    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
    h->setMinimumSectionSize(0);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A highlighted header section asks the selection whether its whole column is selected,
    // row by row, at every header repaint: far too slow for a million selected rows.
    h->setHighlightSections(false);
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit currentRowChosen();
}

void ListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    // A click on a row of a larger selection changes the selection only when the button goes up.
    if (indexAt(event->position().toPoint()).isValid())
        emit currentRowChosen();
    emit mouseReleased();
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex() != before)
        emit currentRowChosen();
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    emit mouseDoubleClicked();
}

void ListView::keyReleaseEvent(QKeyEvent* event)
{
    QTreeView::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit keyReleased(event->key());
}

void ListView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // Opening a menu, reaching the menu bar from the keyboard (Alt, F10) or switching to another
    // window is not leaving the list.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason
        && event->reason() != Qt::MenuBarFocusReason)
        emit exited();
}

void ListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A bulk command changes a whole column; the tree view would go through the range row by row
    // (height cache, one rectangle per row). With rows of one height, repainting what is shown
    // is all such a change needs.
    if (uniformRowHeights() && topLeft.isValid() && bottomRight.isValid()
        && bottomRight.row() - topLeft.row() >= kManyRows) {
        viewport()->update();
        return;
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void ListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // Rows of a table have no children, so the rows between the two corners are one range. The
    // tree view would build that range item by item (Shift+End over a million rows takes long).
    // Rows hidden in the view would be taken into the range: this view hides none.
    QAbstractItemModel* m = model();
    if (!qobject_cast<QAbstractTableModel*>(m) || selectionBehavior() != SelectRows || !selectionModel()
        || rect.isNull()) {
        QTreeView::setSelection(rect, command);
        return;
    }
    executeDelayedItemsLayout();
    // Rows are found by height alone, in the first column wherever the rectangle lies across.
    const int x = header()->sectionViewportPosition(header()->logicalIndex(0));
    QModelIndex top = indexAt(QPoint(x, qMin(rect.top(), rect.bottom())));
    QModelIndex bottom = indexAt(QPoint(x, qMax(rect.top(), rect.bottom())));
    if (!top.isValid() && !bottom.isValid()) {
        if (command & QItemSelectionModel::Clear)
            selectionModel()->clear();
        return;
    }
    const int rows = m->rowCount(rootIndex());
    const int lastColumn = m->columnCount(rootIndex()) - 1;
    if (rows <= 0 || lastColumn < 0)
        return;
    if (!top.isValid())
        top = m->index(0, 0, rootIndex());
    if (!bottom.isValid())
        bottom = m->index(rows - 1, 0, rootIndex());
    if (!(m->flags(top) & Qt::ItemIsEnabled) || !(m->flags(bottom) & Qt::ItemIsEnabled))
        return;
    const QItemSelection range(m->index(qMin(top.row(), bottom.row()), 0, rootIndex()),
        m->index(qMax(top.row(), bottom.row()), lastColumn, rootIndex()));
    selectionModel()->select(range, command);
}
