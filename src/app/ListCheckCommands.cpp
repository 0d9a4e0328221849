// Plates > "Check lists": the findings of the four lists and the device list in a dialog, each
// shown selected on its page on request; and Plates > "Delete ended periods".
#include "app/ListCheckCommands.h"

#include "app/ListEdits.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/GroupChecker.h"
#include "lists/ListFilterModel.h"
#include "lists/LocalClock.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>

ListCheckCommands::ListCheckCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("ListChecks"));
}

// The four lists are taken by page, so the checks see the chosen set; dates are judged against
// today's local date. Device-list findings are appended after the list findings.
std::vector<ListChecker::Finding> ListCheckCommands::CheckLists() const
{
    std::vector<ListChecker::Finding> findings = ListChecker::CheckLists(
        {m_w.GetListByPage(0), m_w.GetListByPage(1), m_w.GetListByPage(2), m_w.GetListByPage(3)}, LocalNow().date());
    std::vector<ListChecker::Finding> devices = ListChecker::CheckDevices(m_w.hostModel());
    findings.insert(findings.end(), devices.begin(), devices.end());
    return findings;
}

// Each group's four lists are checked against the four shared ones. A finding's white entry lies
// in the shared white list when sharedWhite is set, otherwise in the group's own. whiteSet names
// that set (empty means shared), and column 0 of its white row is stored with the finding.
std::vector<CheckListsDialog::MergedFinding> ListCheckCommands::CheckGroups() const
{
    WindowWorkspace& ws = m_w.workspace();
    const std::array<const ListStore*, 4> shared{
        ws.listByPage(0), ws.listByPage(1), ws.listByPage(2), ws.listByPage(3)};
    std::vector<CheckListsDialog::MergedFinding> merged;
    for (const QString& group : ws.groupNames()) {
        const std::array<const ListStore*, 4> own{
            ws.list(group, 0), ws.list(group, 1), ws.list(group, 2), ws.list(group, 3)};
        for (const ListChecker::GroupFinding& f : ListChecker::CheckGroup(shared, own)) {
            const QString whiteSet = f.sharedWhite ? QString() : group;
            merged.push_back(
                {group, f.plate, whiteSet, f.whiteRow, ws.list(whiteSet, 1)->cell(f.whiteRow, 0), f.detail});
        }
    }
    return merged;
}

// The set holding the white entry is shown first; an unknown group stops here. The row is checked
// against the white list now shown, since the lists may have changed since the check. The finding
// is then handed to SelectFinding as a white-and-black finding on page 1.
void ListCheckCommands::SelectMergedFinding(const CheckListsDialog::MergedFinding& finding)
{
    if (!m_w.Groups->chooseListSet(finding.whiteSet))
        return;
    const AccessListModel* white = m_w.GetListByPage(1);
    if (finding.whiteRow < 0 || finding.whiteRow >= white->count())
        return;
    SelectFinding({ListChecker::FindingKind::WhiteAndBlack, 1, finding.plate, {finding.whiteRow}, finding.detail});
}

void ListCheckCommands::mnuPlateCheckListsClick()
{
    std::vector<ListChecker::Finding> findings;
    std::vector<CheckListsDialog::MergedFinding> merged;
    {
        // The wait cursor lasts only while checking, not while the dialog is open.
        WaitCursor wait;
        findings = CheckLists();
        merged = CheckGroups();
    }
    if (findings.empty() && merged.empty()) {
        m_w.prompts().information(&m_w, QStringLiteral("Check lists found nothing to report."));
        return;
    }
    // numbers runs parallel to findings, in the same order: for each finding, the column 0 text of
    // each of its rows, read from the device list or from the finding's page.
    std::vector<QStringList> numbers;
    numbers.reserve(findings.size());
    for (const ListChecker::Finding& f : findings) {
        const AccessListModel* list
            = f.list == ListChecker::kDeviceListFindings ? &m_w.hostModel() : m_w.GetListByPage(f.list);
        QStringList n;
        for (int row : f.rows)
            n.append(list->cell(row, 0));
        numbers.push_back(n);
    }
    CheckListsDialog dialog(&m_w, std::move(findings), numbers);
    dialog.addMergedFindings(merged);
    connect(&dialog, &CheckListsDialog::findingActivated, this, &ListCheckCommands::SelectFinding);
    connect(&dialog, &CheckListsDialog::mergedFindingActivated, this, &ListCheckCommands::SelectMergedFinding);
    if (checkListsHook)
        checkListsHook(dialog);
    else
        dialog.exec();
}

void ListCheckCommands::SelectFinding(const ListChecker::Finding& finding)
{
    // Device findings are checked against the device count using their first row only. The device
    // is shown in the right panel together with its group.
    if (finding.list == ListChecker::kDeviceListFindings) {
        AccessListModel& hosts = m_w.hostModel();
        if (finding.rows.empty() || finding.rows.front() >= hosts.count())
            return;
        hosts.setSelection(finding.rows);
        const QString host = hosts.cell(finding.rows.front(), 0);
        m_w.PanelRight->showDevice(host, hosts.cell(finding.rows.front(), 1), m_w.workspace().deviceGroup(host));
        emit hosts.scrollToRowRequested(finding.rows.front());
        return;
    }
    AccessListModel* list = m_w.GetListByPage(finding.list);
    if (!list || finding.rows.empty())
        return;
    m_w.PlateLists->PageControlPlateList->setCurrentIndex(finding.list);
    const ListFilterModel* filter = m_w.filterOf(list);
    for (int row : finding.rows) {
        // A single hidden row is enough to clear the find field, and the loop stops there.
        if (filter && !filter->isShown(row)) {
            // The entries must be seen to be selected.
            m_w.PlateLists->edtFind->clear();
            break;
        }
    }
    list->setSelection(finding.rows);
    // The editor takes the last row of the finding. The view scrolls to the first row, mapped
    // through the filter when there is one.
    m_w.Plates->OnSelectPlate(list, finding.rows.back(), true);
    if (QTreeView* view = m_w.viewOf(list))
        view->scrollTo(view->model()->index(filter ? filter->shownRow(finding.rows.front()) : finding.rows.front(), 0),
            QAbstractItemView::PositionAtCenter);
    m_w.UpdateUI();
}

// Only plate lists have periods. The hidden-entries confirmation comes before any rows are looked
// up. The count is taken before the rows are moved into deleteRows, which does nothing when given
// none, so only the "No ended periods found" message appears.
void ListCheckCommands::mnuPlateDeleteEndedClick()
{
    AccessListModel* list = m_w.GetActiveList();
    if (!list)
        return;
    if (list->kind() != AccessListModel::Kind::Plate) {
        m_w.prompts().information(&m_w, QStringLiteral("The Wiegand match list has no validity periods."));
        return;
    }
    if (!m_w.Find->ConfirmHiddenEntries(list, QStringLiteral("Delete ended periods")))
        return;
    std::vector<int> ended = list->endedPeriodRows(LocalNow().date());
    const int removed = static_cast<int>(ended.size());
    m_w.edits().deleteRows(
        list, std::move(ended), QStringLiteral("Delete ended periods in %1").arg(m_w.edits().title(list)));
    m_w.UpdateUI();
    if (removed > 0)
        m_w.prompts().information(&m_w, QStringLiteral("Deleted %1 entries whose period has ended").arg(removed));
    else
        m_w.prompts().information(&m_w, QStringLiteral("No ended periods found"));
}
