#pragma once
// What the window's parts share when they make their controls: names, fixed places on editor
// pages, and a list view bound to its model.

#include <QString>

#include <functional>

class AccessListModel;
class ListViewBinder;
class QAbstractItemDelegate;
class QLabel;
class QTreeView;
class QWidget;

namespace part {

// The inner border the editor pages keep around their controls.
constexpr int kPageBorder = 5;

template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Controls on the editor pages sit at fixed places inside the page's inner border; without a
// size a control takes the size it needs.
void place(QWidget* w, int x, int y, int width = -1, int height = -1);
QLabel* label(QWidget* parent, const char* name, const QString& caption);

// The window paints every list's rows; a part asks it for the painter of a view.
using DelegateFactory = std::function<QAbstractItemDelegate*(QTreeView*)>;

// A list view filling page, bound to model (access lists through a find filter).
ListViewBinder* addListView(
    QWidget* page, AccessListModel* model, const QString& name, const DelegateFactory& delegateFor);

}  // namespace part
