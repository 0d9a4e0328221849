// The find box above the list pages, the entry counts in the tab captions, "Select all" of what
// is shown, and the questions before whole-list commands touch hidden entries.
#include "app/FindCommands.h"

#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/ListFilterModel.h"

#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Fixed to US English so counts read as 12,345 whatever the system locale.
QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

}  // namespace

FindCommands::FindCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Find"));
}

// Any change of the find text leaves every reaction to UpdateUI.
void FindCommands::edtFindChange()
{
    m_w.UpdateUI();
}

void FindCommands::UpdateListCaptions()
{
    m_w.PlateLists->updateCaptions();
}

// The counts besides the plate lists' own captions: the device list's and the status bar's.
void FindCommands::showCounts()
{
    m_w.PanelRight->setDeviceCount(m_w.hostModel().count());
    const ListFilterModel* active = m_w.filterOf(m_w.GetActiveList());
    // Only while the active list's filter filters, e.g. "12 of 1,500 entries shown"; otherwise the
    // empty text clears it.
    if (active && active->isFiltering())
        m_w.StatusBar1->showFilterCount(QStringLiteral("%1 of %2 entries shown")
                                            .arg(grouped(active->shownCount()), grouped(active->source()->count())));
    else
        m_w.StatusBar1->showFilterCount(QString());
}

bool FindCommands::ConfirmHiddenEntries(AccessListModel* list, const QString& command)
{
    const ListFilterModel* filter = m_w.filterOf(list);
    if (!filter || !filter->isFiltering())
        return true;
    // For example, 1,000 entries with 40 shown leave 960 hidden; with none hidden there is nothing
    // to ask.
    const int hidden = list->count() - filter->shownCount();
    if (hidden <= 0)
        return true;
    int page = 0;
    while (page < 4 && m_w.GetListByPage(page) != list)
        ++page;
    return m_w.prompts().confirm(&m_w,
        QStringLiteral("%1: the find filter \"%2\" hides %3 of the %4 entries of the %5.\n"
                       "Act on the whole list, hidden entries included?")
            .arg(command, filter->filter().text(), grouped(hidden), grouped(list->count()),
                ListChecker::ListTitle(page).toLower()));
}

void FindCommands::ReportHiddenAdd(AccessListModel* list, const QString& plate)
{
    const ListFilterModel* filter = m_w.filterOf(list);
    if (!filter || !filter->isFiltering())
        return;
    // The message appears for 8000 ms, and only when the plate is found and the filter hides that
    // row.
    const int row = list->findItem(plate, 1);
    if (row >= 0 && !filter->isShown(row))
        m_w.StatusBar1->showMessage(QStringLiteral("%1 is in the list, but the find filter \"%2\" hides it")
                                        .arg(plate, filter->filter().text()),
            8000);
}

void FindCommands::mnuPlateSelectAllClick()
{
    AccessListModel* list = m_w.GetActiveList();
    if (!list)
        return;
    const ListFilterModel* filter = m_w.filterOf(list);
    // With a filter the selection becomes exactly the shown rows, so hidden rows end up
    // unselected.
    if (filter && filter->isFiltering())
        list->setSelection(filter->shownRows());
    else
        list->selectAll();
    m_w.UpdateUI();
}
