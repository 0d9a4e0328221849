#include "app/PartLayout.h"

#include "app/ListView.h"
#include "app/ListViewBinder.h"
#include "lists/AccessListModel.h"
#include "lists/ListFilterModel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace part {

void place(QWidget* w, int x, int y, int width, int height)
{
    if (width < 0) {
        w->adjustSize();
        w->move(x + kPageBorder, y + kPageBorder);
    } else {
        w->setGeometry(x + kPageBorder, y + kPageBorder, width, height);
    }
}

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QLabel(caption, parent), name);
}

ListViewBinder* addListView(
    QWidget* page, AccessListModel* model, const QString& name, const DelegateFactory& delegateFor)
{
    auto* view = new ListView(page);
    view->setObjectName(name);
    view->setItemDelegate(delegateFor(view));
    const bool isHosts = model->kind() == AccessListModel::Kind::Host;
    // Access lists are shown through a find filter; with no filter on it shows every row. The
    // filter lives and dies with its list, so the view never asks a filter whose list is gone.
    auto* binder = new ListViewBinder(view, model, isHosts, isHosts ? nullptr : new ListFilterModel(model, model));

    auto* layout = new QVBoxLayout(page);
    const QMargins m = page->contentsMargins();
    page->setContentsMargins(0, 0, 0, 0);
    layout->setContentsMargins(m);
    layout->addWidget(view);
    return binder;
}

}  // namespace part
