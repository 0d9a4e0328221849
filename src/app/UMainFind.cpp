// The find box above the list pages, the entry counts in the tab captions, "Select all" of what
// is shown, the questions before whole-list commands touch hidden entries, and "Check lists".
#include "app/CheckListsDialog.h"
#include "app/UMain.h"

#include "app/ListEdits.h"
#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "lists/AccessListModel.h"
#include "lists/ListChecker.h"
#include "lists/ListFilterModel.h"
#include "storage/Workspace.h"

#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTreeView>

namespace {

QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

}  // namespace

void TFormMain::edtFindChange()
{
    UpdateUI();
}

void TFormMain::UpdateListCaptions()
{
    PlateLists->updateCaptions();
}

// The counts besides the plate lists' own captions: the device list's and the status bar's.
void TFormMain::showCounts()
{
    PanelRight->setDeviceCount(hostModel().count());
    const ListFilterModel* active = filterOf(GetActiveList());
    if (active && active->isFiltering())
        StatusBar1->showFilterCount(QStringLiteral("%1 of %2 entries shown")
                                        .arg(grouped(active->shownCount()), grouped(active->source()->count())));
    else
        StatusBar1->showFilterCount(QString());
}

bool TFormMain::ConfirmHiddenEntries(AccessListModel* list, const QString& command)
{
    const ListFilterModel* filter = filterOf(list);
    if (!filter || !filter->isFiltering())
        return true;
    const int hidden = list->count() - filter->shownCount();
    if (hidden <= 0)
        return true;
    int page = 0;
    while (page < 4 && GetListByPage(page) != list)
        ++page;
    return prompts().confirm(this,
        QStringLiteral("%1: the find filter \"%2\" hides %3 of the %4 entries of the %5.\n"
                       "Act on the whole list, hidden entries included?")
            .arg(command, filter->filter().text(), grouped(hidden), grouped(list->count()),
                ListChecker::ListTitle(page).toLower()));
}

void TFormMain::ReportHiddenAdd(AccessListModel* list, const QString& plate)
{
    const ListFilterModel* filter = filterOf(list);
    if (!filter || !filter->isFiltering())
        return;
    const int row = list->findItem(plate, 1);
    if (row >= 0 && !filter->isShown(row))
        StatusBar1->showMessage(QStringLiteral("%1 is in the list, but the find filter \"%2\" hides it")
                                    .arg(plate, filter->filter().text()),
            8000);
}

void TFormMain::mnuPlateSelectAllClick()
{
    AccessListModel* list = GetActiveList();
    if (!list)
        return;
    const ListFilterModel* filter = filterOf(list);
    if (filter && filter->isFiltering())
        list->setSelection(filter->shownRows());
    else
        list->selectAll();
    UpdateUI();
}

std::vector<ListChecker::Finding> TFormMain::CheckLists() const
{
    std::vector<ListChecker::Finding> findings = ListChecker::CheckLists(
        {GetListByPage(0), GetListByPage(1), GetListByPage(2), GetListByPage(3)}, QDate::currentDate());
    std::vector<ListChecker::Finding> devices = ListChecker::CheckDevices(hostModel());
    findings.insert(findings.end(), devices.begin(), devices.end());
    return findings;
}

void TFormMain::mnuPlateCheckListsClick()
{
    std::vector<ListChecker::Finding> findings;
    {
        WaitCursor wait;
        findings = CheckLists();
    }
    if (findings.empty()) {
        prompts().information(this, QStringLiteral("Check lists found nothing to report."));
        return;
    }
    std::vector<QStringList> numbers;
    numbers.reserve(findings.size());
    for (const ListChecker::Finding& f : findings) {
        const AccessListModel* list = f.list == ListChecker::kDeviceListFindings ? &hostModel() : GetListByPage(f.list);
        QStringList n;
        for (int row : f.rows)
            n.append(list->cell(row, 0));
        numbers.push_back(n);
    }
    CheckListsDialog dialog(this, std::move(findings), numbers);
    connect(&dialog, &CheckListsDialog::findingActivated, this, &TFormMain::SelectFinding);
    if (checkListsHook)
        checkListsHook(dialog);
    else
        dialog.exec();
}

void TFormMain::SelectFinding(const ListChecker::Finding& finding)
{
    if (finding.list == ListChecker::kDeviceListFindings) {
        AccessListModel& hosts = hostModel();
        if (finding.rows.empty() || finding.rows.front() >= hosts.count())
            return;
        hosts.setSelection(finding.rows);
        showHostInEditor(finding.rows.front());
        emit hosts.scrollToRowRequested(finding.rows.front());
        return;
    }
    AccessListModel* list = GetListByPage(finding.list);
    if (!list || finding.rows.empty())
        return;
    PlateLists->PageControlPlateList->setCurrentIndex(finding.list);
    const ListFilterModel* filter = filterOf(list);
    for (int row : finding.rows) {
        if (filter && !filter->isShown(row)) {
            // The entries must be seen to be selected.
            PlateLists->edtFind->clear();
            break;
        }
    }
    list->setSelection(finding.rows);
    OnSelectPlate(list, finding.rows.back(), true);
    if (QTreeView* view = viewOf(list))
        view->scrollTo(view->model()->index(filter ? filter->shownRow(finding.rows.front()) : finding.rows.front(), 0),
            QAbstractItemView::PositionAtCenter);
    UpdateUI();
}

void TFormMain::mnuPlateDeleteEndedClick()
{
    AccessListModel* list = GetActiveList();
    if (!list)
        return;
    if (list->kind() != AccessListModel::Kind::Plate) {
        prompts().information(this, QStringLiteral("The Wiegand match list has no validity periods."));
        return;
    }
    if (!ConfirmHiddenEntries(list, QStringLiteral("Delete ended periods")))
        return;
    std::vector<int> ended = list->endedPeriodRows(QDate::currentDate());
    const int removed = static_cast<int>(ended.size());
    FEdits->deleteRows(list, std::move(ended), QStringLiteral("Delete ended periods in %1").arg(FEdits->title(list)));
    UpdateUI();
    if (removed > 0)
        prompts().information(this, QStringLiteral("Deleted %1 entries whose period has ended").arg(removed));
    else
        prompts().information(this, QStringLiteral("No ended periods found"));
}
