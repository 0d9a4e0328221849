#pragma once
// The four list pages under the plate editor with the find box above them: each page a list view
// over its list through a find filter, each tab caption with the count of entries it shows.

#include "app/PartLayout.h"

#include <QWidget>

#include <array>

class AccessListModel;
class ListFilterModel;
class ListSetChooser;
class NumberColumnFitter;
class ListViewBinder;
class QLineEdit;
class QShortcut;
class QTabWidget;
class QTreeView;

class PlateListPages : public QWidget
{
    Q_OBJECT
public:
    PlateListPages(
        QWidget* parent, const std::array<AccessListModel*, 4>& lists, const part::DelegateFactory& delegateFor);

    // The pages show these four lists from now on (another set of lists: the shared ones or a
    // group's), each through its own find filter with what the find box holds; the lists' rows are
    // not copied, the views only change their model.
    void showLists(const std::array<AccessListModel*, 4>& lists);

    // The page that shows list (0 to 3), or -1.
    int pageOf(const AccessListModel* list) const;
    ListViewBinder* binder(int page) const { return m_binders[static_cast<size_t>(page)]; }
    QTreeView* view(int page) const;
    ListFilterModel* filter(int page) const;
    // The list view of the page on display.
    QTreeView* currentView() const;

    // Puts what the find box holds on the four lists, then the captions once.
    void applyFind();
    void focusFind();
    // Esc in the find box: empties it and goes back to the list.
    void leaveFind();
    // Tab captions with each list's count of shown entries.
    void updateCaptions();

    ListSetChooser* ListsFor = nullptr;  // "Lists for", above the find box and the pages
    QLineEdit* edtFind = nullptr;
    QTabWidget* PageControlPlateList = nullptr;
    QWidget* tsWiegandList = nullptr;
    QWidget* tsWhiteList = nullptr;
    QWidget* tsBlackList = nullptr;
    QWidget* tsIgnoreList = nullptr;
    QTreeView* PlateList1 = nullptr;
    QTreeView* WhiteList1 = nullptr;
    QTreeView* BlackList1 = nullptr;
    QTreeView* IgnoreList1 = nullptr;

signals:
    // The find text changed and the four filters follow it.
    void findChanged();
    // A list's count of shown entries, or the page on display, changed.
    void countsChanged();

private:
    // The tab counts follow the lists shown.
    void followCounts();

    std::array<ListViewBinder*, 4> m_binders{};
    std::array<NumberColumnFitter*, 4> m_fitters{};
    QObject* m_countsContext = nullptr;
    QShortcut* m_findShortcut = nullptr;
    bool m_inFind = false;
};
