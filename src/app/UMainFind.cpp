// The find box above the list pages, the entry counts in the tab captions, "Select all" of what
// is shown, the questions before whole-list commands touch hidden entries, and "Check lists".
#include "app/CheckListsDialog.h"
#include "app/ListViewBinder.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/EntryFilter.h"
#include "lists/ListChecker.h"
#include "lists/ListFilterModel.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Tab captions by page index 0 to 3, in the order GetListByPage uses; UpdateListCaptions appends
// each page's shown count.
const char* const kPageCaptions[4] = {"Wiegand match list", "White list", "Black list", "Ignore list"};
const char* const kHostCaption = "ANPR KOVA device list";

// Esc in the find box; an event filter, because the line edit lets the key pass unused.
class EscapeFilter : public QObject
{
public:
    // Parented to the line edit it watches (see createFind), so it is deleted together with that
    // edit.
    EscapeFilter(QObject* parent, std::function<void()> onEscape)
        : QObject(parent)
        , m_onEscape(std::move(onEscape))
    {}

protected:
    // Escape is consumed after the callback runs, so nothing further handles it; every other event
    // passes through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_onEscape();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEscape;
};

// A fixed US English locale gives the same thousands separators whatever the system locale is,
// e.g. 12345 becomes "12,345".
QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

}  // namespace

// Needs the binders to exist already, because the count connections below are made on each page's
// filter model found through filterOf.
void TFormMain::createFind()
{
    edtFind = new QLineEdit(PanelLeft);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("Find plate, wiegand id-number or validity (Ctrl+F)"));
    edtFind->setClearButtonEnabled(true);
    // The box goes directly above the list pages, followed by a 3-pixel gap.
    if (auto* layout = qobject_cast<QVBoxLayout*>(PanelLeft->layout())) {
        const int at = layout->indexOf(PageControlPlateList);
        layout->insertWidget(at, edtFind);
        layout->insertSpacing(at + 1, 3);
    }

    lblFilterCount = new QLabel(StatusBar1);
    lblFilterCount->setObjectName(QStringLiteral("lblFilterCount"));
    // A narrow window may cut the text; it must not keep the window from narrowing.
    lblFilterCount->setMinimumWidth(1);
    StatusBar1->addPermanentWidget(lblFilterCount);
    lblFilterCount->setVisible(false);

    N14 = mnuPlate->addSeparator();
    N14->setObjectName(QStringLiteral("N14"));
    mnuPlateSelectAll = mnuPlate->addAction(QStringLiteral("Select all"));
    mnuPlateSelectAll->setObjectName(QStringLiteral("mnuPlateSelectAll"));
    N15 = mnuPlate->addSeparator();
    N15->setObjectName(QStringLiteral("N15"));
    mnuPlateCheckLists = mnuPlate->addAction(QStringLiteral("Check lists"));
    mnuPlateCheckLists->setObjectName(QStringLiteral("mnuPlateCheckLists"));
    mnuPlateDeleteEnded = mnuPlate->addAction(QStringLiteral("Delete ended periods"));
    mnuPlateDeleteEnded->setObjectName(QStringLiteral("mnuPlateDeleteEnded"));

    connect(mnuPlateSelectAll, &QAction::triggered, this, &TFormMain::mnuPlateSelectAllClick);
    connect(mnuPlateCheckLists, &QAction::triggered, this, &TFormMain::mnuPlateCheckListsClick);
    connect(mnuPlateDeleteEnded, &QAction::triggered, this, &TFormMain::mnuPlateDeleteEndedClick);

    // QKeySequence::Find is the platform's standard find key.
    FFindShortcut = new QShortcut(QKeySequence::Find, this);
    FFindShortcut->setObjectName(QStringLiteral("FindShortcut"));
    connect(FFindShortcut, &QShortcut::activated, this, &TFormMain::FocusFind);
    edtFind->installEventFilter(new EscapeFilter(edtFind, [this] { edtFindEscape(); }));
    connect(edtFind, &QLineEdit::textChanged, this, &TFormMain::edtFindChange);
    // Enter in the find box moves the focus to the active list's view; pressDefaultButton leaves
    // edtFind alone, so Enter here never presses "Add / update".
    connect(edtFind, &QLineEdit::returnPressed, this, [this] {
        if (QTreeView* view = viewOf(GetActiveList()))
            view->setFocus(Qt::OtherFocusReason);
    });

    // Counts follow every change of a list, whichever command made it.
    for (int page = 0; page < 4; ++page) {
        // The filter models are watched rather than the lists, so the captions count what the find
        // filter lets through.
        ListFilterModel* filter = filterOf(GetListByPage(page));
        connect(filter, &QAbstractItemModel::modelReset, this, &TFormMain::UpdateListCaptions);
        connect(filter, &QAbstractItemModel::rowsInserted, this, &TFormMain::UpdateListCaptions);
        connect(filter, &QAbstractItemModel::rowsRemoved, this, &TFormMain::UpdateListCaptions);
    }
    AccessListModel* hosts = &hostModel();
    connect(hosts, &QAbstractItemModel::modelReset, this, &TFormMain::UpdateListCaptions);
    connect(hosts, &QAbstractItemModel::rowsInserted, this, &TFormMain::UpdateListCaptions);
    connect(hosts, &QAbstractItemModel::rowsRemoved, this, &TFormMain::UpdateListCaptions);
    // The status bar count describes only the active list, so switching pages must redo it.
    connect(PageControlPlateList, &QTabWidget::currentChanged, this, &TFormMain::UpdateListCaptions);
    UpdateListCaptions();
}

// Linear search over the binders; nullptr when no binder shows this list, including when list is
// nullptr.
ListFilterModel* TFormMain::filterOf(const AccessListModel* list) const
{
    for (ListViewBinder* binder : FBinders)
        if (binder->model() == list)
            return binder->filter();
    return nullptr;
}

// Selecting the existing text lets new typing replace the previous search at once.
void TFormMain::FocusFind()
{
    edtFind->setFocus(Qt::ShortcutFocusReason);
    edtFind->selectAll();
}

// One EntryFilter is applied to all four lists, so the find works across every page, not just the
// shown one. FInFindUpdate is saved and restored instead of being reset to false, so a suppression
// set by an outer caller survives.
void TFormMain::edtFindChange()
{
    const EntryFilter filter(edtFind->text());
    {
        // The captions are set once after all four lists are filtered.
        const bool old = FInFindUpdate;
        FInFindUpdate = true;
        for (int page = 0; page < 4; ++page)
            filterOf(GetListByPage(page))->setFilter(filter);
        FInFindUpdate = old;
    }
    UpdateListCaptions();
    // The selected count used for enabling commands depends on what the filter shows
    // (commandState), so it must be recalculated after a new filter.
    UpdateUI();
}

void TFormMain::edtFindEscape()
{
    // Clearing fires textChanged, so edtFindChange removes the filter from all four lists.
    edtFind->clear();
    if (QTreeView* view = viewOf(GetActiveList()))
        view->setFocus(Qt::OtherFocusReason);
}

void TFormMain::UpdateListCaptions()
{
    // Suppressed while edtFindChange is still filtering the lists; that function calls this once
    // at the end.
    if (FInFindUpdate)
        return;
    for (int page = 0; page < 4; ++page) {
        const ListFilterModel* filter = filterOf(GetListByPage(page));
        PageControlPlateList->setTabText(
            page, QStringLiteral("%1 (%2)").arg(QLatin1String(kPageCaptions[page]), grouped(filter->shownCount())));
    }
    PageControlHostList->setTabText(
        0, QStringLiteral("%1 (%2)").arg(QLatin1String(kHostCaption), grouped(hostModel().count())));

    // Shown only while the active list is filtered, e.g. "12 of 1,500 entries shown"; otherwise
    // the label is emptied and hidden.
    const ListFilterModel* active = filterOf(GetActiveList());
    const bool filtering = active && active->isFiltering();
    if (filtering)
        lblFilterCount->setText(QStringLiteral("%1 of %2 entries shown")
                                    .arg(grouped(active->shownCount()), grouped(active->source()->count())));
    else
        lblFilterCount->clear();
    lblFilterCount->setVisible(filtering);
}

// Asks only when something is really hidden: with no filter, filter off, or all entries shown it
// returns true without a question. For example, 1,000 entries with 40 shown gives hidden 960, and
// the question names the filter text, "960" of "1,000" and the list title.
bool TFormMain::ConfirmHiddenEntries(AccessListModel* list, const QString& command)
{
    const ListFilterModel* filter = filterOf(list);
    if (!filter || !filter->isFiltering())
        return true;
    const int hidden = list->count() - filter->shownCount();
    if (hidden <= 0)
        return true;
    int page = 0;
    // The page index is needed only to get the list's title for the question.
    while (page < 4 && GetListByPage(page) != list)
        ++page;
    return prompts().confirm(this,
        QStringLiteral("%1: the find filter \"%2\" hides %3 of the %4 entries of the %5.\n"
                       "Act on the whole list, hidden entries included?")
            .arg(command, filter->filter().text(), grouped(hidden), grouped(list->count()),
                ListChecker::ListTitle(page).toLower()));
}

// After an add or update: if the find filter hides the entry's row, the status bar says so for 8
// seconds; an entry not found (row below 0) or a list without an active filter shows nothing.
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
    // While filtering, only the shown rows are selected, so commands that act on the selection do
    // not reach hidden entries.
    if (filter && filter->isFiltering())
        list->setSelection(filter->shownRows());
    else
        list->selectAll();
    UpdateUI();
}

std::vector<ListChecker::Finding> TFormMain::CheckLists() const
{
    // The four plate lists are checked against today's date; the device findings are appended
    // after the list findings.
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
        // The wait cursor is scoped to the check alone, so it is gone before any message box or
        // dialog appears.
        WaitCursor wait;
        findings = CheckLists();
    }
    if (findings.empty()) {
        prompts().information(this, QStringLiteral("Check lists found nothing to report."));
        return;
    }
    // numbers runs parallel to findings: for each finding, the column 0 text of each of its rows,
    // read from the device list when the finding is marked kDeviceListFindings.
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
    // Activating a finding while the dialog is open selects it in the window; checkListsHook
    // replaces the modal exec.
    connect(&dialog, &CheckListsDialog::findingActivated, this, &TFormMain::SelectFinding);
    if (checkListsHook)
        checkListsHook(dialog);
    else
        dialog.exec();
}

void TFormMain::SelectFinding(const ListChecker::Finding& finding)
{
    // Device findings: only the first row is checked against the device count before selecting;
    // the first row is shown in the editor and scrolled to.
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
    // The page is switched first, so the list becomes the active one before its selection changes.
    PageControlPlateList->setCurrentIndex(finding.list);
    const ListFilterModel* filter = filterOf(list);
    // If any row of the finding is hidden, the find box is cleared, which removes the filter from
    // all lists (through textChanged), so every selected row can be seen and mapped.
    for (int row : finding.rows) {
        if (filter && !filter->isShown(row)) {
            // The entries must be seen to be selected.
            edtFind->clear();
            break;
        }
    }
    list->setSelection(finding.rows);
    // The editor shows the last row of the finding.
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
    // Only plate lists have validity periods; any other kind gets a message and nothing is
    // deleted.
    if (list->kind() != AccessListModel::Kind::Plate) {
        prompts().information(this, QStringLiteral("The Wiegand match list has no validity periods."));
        return;
    }
    if (!ConfirmHiddenEntries(list, QStringLiteral("Delete ended periods")))
        return;
    // Ended periods are found over the whole list, hidden entries included, which is why
    // ConfirmHiddenEntries asks first.
    std::vector<int> ended = list->endedPeriodRows(QDate::currentDate());
    // The count is taken before ended is moved into the undoable delete, which removes them all as
    // one step.
    const int removed = static_cast<int>(ended.size());
    deleteRowsUndoable(list, std::move(ended), QStringLiteral("Delete ended periods in %1").arg(ListTitle(list)));
    UpdateUI();
    if (removed > 0)
        prompts().information(this, QStringLiteral("Deleted %1 entries whose period has ended").arg(removed));
    else
        prompts().information(this, QStringLiteral("No ended periods found"));
}
