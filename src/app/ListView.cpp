#include "app/ListView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// More rows than any window shows at once.
constexpr int kManyRows = 256;
}  // namespace

ListView::ListView(QWidget* parent)
    : QTreeView(parent)
{}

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
