// The plate editor, the bulk commands on the active list, the list views' events and sorting.
#include "app/PlateCommands.h"

#include "app/DeleteQuestions.h"
#include "app/ListEdits.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "lists/ListFilterModel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>

PlateCommands::PlateCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Plates"));
}

// The plate and number go to the list on page 0. The result is true once the edit has been passed
// to edits(), and the caller clears the editor on true.
bool PlateCommands::AddOrUpdateWiegand(const QString& plate, const QString& number, bool update)
{
    m_w.edits().addOrUpdate(m_w.GetListByPage(0), plate, number, update);
    return true;
}

bool PlateCommands::AddOrUpdatePlate(AccessListModel* list, const QString& plate, const QString& validity, bool update)
{
    m_w.edits().addOrUpdate(list, plate, validity, update);
    return true;
}

// Checks run in field order, plate first and then number, so the first refused field gets the
// focus and its rule text. Nothing is added until both pass.
void PlateCommands::btnAddClick()
{
    const PlateEditor& e = *m_w.PageControlEditPlate;
    // A pasted control character would not survive the list file.
    QString plate = EntryRules::RemoveControlCharacters(e.EditPlate->text());
    if (e.chkUppercase->isChecked())
        plate = EntryRules::UpperPlate(plate);
    if (!EntryRules::IsValidPlate(plate)) {
        e.EditPlate->setFocus();
        m_w.StatusBar1->showValidation(EntryRules::PlateRuleText());
        return;
    }
    const QString number = EntryRules::RemoveControlCharacters(e.EditNumber->text());
    if (!EntryRules::IsValidWiegandNumber(number)) {
        // Nothing is added; the focus shows which value was refused.
        e.EditNumber->setFocus();
        m_w.StatusBar1->showValidation(EntryRules::WiegandRuleText());
        return;
    }
    // Both values passed, so an earlier refusal no longer applies.
    m_w.StatusBar1->clearMessage();
    if (AddOrUpdateWiegand(plate, number, true)) {
        e.EditPlate->clear();
        e.EditNumber->clear();
        // Passes the added plate to the find commands; the find filter on that list may keep the
        // new entry out of view.
        m_w.Find->ReportHiddenAdd(m_w.GetListByPage(0), plate);
    }
    e.EditPlate->setFocus();
    m_w.UpdateUI();
}

// With no active list this does nothing, not even a message.
void PlateCommands::btnAdd2Click()
{
    if (!m_w.GetActiveList())
        return;
    const PlateEditor& e = *m_w.PageControlEditPlate;
    const PeriodPanel& d = *e.PanelDateTime;
    QString plate = EntryRules::RemoveControlCharacters(e.EditPlate2->text());
    if (e.chkUppercase2->isChecked())
        plate = EntryRules::UpperPlate(plate);
    if (!EntryRules::IsValidPlate(plate)) {
        e.EditPlate2->setFocus();
        m_w.StatusBar1->showValidation(EntryRules::PlateRuleText());
        return;
    }
    if (!e.chkAlways->isChecked()) {
        // A period that ends before it starts holds on no day: the camera would never open.
        const QString why = EntryRules::PeriodOrderProblem(
            d.EditDate1->date(), d.EditDate2->date(), d.EditTime1->time(), d.EditTime2->time());
        if (!why.isEmpty()) {
            d.EditDate2->setFocus();
            m_w.StatusBar1->showMessage(why);
            return;
        }
    }
    m_w.StatusBar1->clearMessage();
    // An empty validity stands for "valid always"; OnSelectPlate reads it back the same way and
    // sets chkAlways.
    const QString validity = e.chkAlways->isChecked()
        ? QString()
        : EntryRules::BuildValidity(
            d.EditDate1->date(), d.EditDate2->date(), d.EditTime1->time(), d.EditTime2->time(), d.weekdays());
    if (AddOrUpdatePlate(m_w.GetActiveList(), plate, validity, true)) {
        e.EditPlate2->clear();
        m_w.Find->ReportHiddenAdd(m_w.GetActiveList(), plate);
    }
    e.EditPlate2->setFocus();
    m_w.UpdateUI();
}

// Wiegand rows fill the first editor page from columns 1 and 2, the plate and number. Other lists
// fill the plate and period page, with column 2 parsed as the validity.
void PlateCommands::OnSelectPlate(AccessListModel* sender, int row, bool selected)
{
    Q_UNUSED(selected);
    const PlateEditor& e = *m_w.PageControlEditPlate;
    if (sender->kind() == AccessListModel::Kind::Wiegand) {
        e.EditPlate->setText(sender->cell(row, 1));
        e.EditNumber->setText(sender->cell(row, 2));
        return;
    }
    PeriodPanel& d = *e.PanelDateTime;
    e.EditPlate2->setText(sender->cell(row, 1));
    const QString validity = sender->cell(row, 2);
    e.chkAlways->setChecked(validity.isEmpty());
    const EntryRules::ValidityParts parts = EntryRules::ParseValidity(validity);
    // Each part is optional, and a part that is absent leaves its editor at its current value. For
    // example, a validity with dates but no times changes only the two date editors.
    if (parts.startDate)
        d.EditDate1->setDate(*parts.startDate);
    if (parts.endDate)
        d.EditDate2->setDate(*parts.endDate);
    if (parts.startTime)
        d.EditTime1->setTime(*parts.startTime);
    if (parts.endTime)
        d.EditTime2->setTime(*parts.endTime);
    // Saving the entry again keeps its days; an entry valid always holds on every day.
    if (validity.isEmpty())
        d.setWeekdays(EntryRules::kEveryDay);
    else if (parts.weekdays)
        d.setWeekdays(*parts.weekdays);
}

// Rows are mapped from the filtered view to the model, then range-checked. With no view or no
// current index the row is -1 and nothing happens.
void PlateCommands::OnCurrentRow(AccessListModel* sender)
{
    const QTreeView* view = m_w.viewOf(sender);
    int row = view ? view->currentIndex().row() : -1;
    // The view shows the find filter's rows; the editor reads the list's own.
    if (const ListFilterModel* filter = m_w.filterOf(sender); filter && row >= 0)
        row = filter->sourceRow(row);
    if (row < 0 || row >= sender->count())
        return;
    // A device row goes to the device panel with column 0, column 1 and the group looked up by
    // column 0; a plate row goes to the plate editor.
    if (sender == &m_w.workspace().hosts())
        m_w.PanelRight->showDevice(
            sender->cell(row, 0), sender->cell(row, 1), m_w.workspace().deviceGroup(sender->cell(row, 0)));
    else
        OnSelectPlate(sender, row, sender->isSelected(row));
}

void PlateCommands::mnuPlateDeleteSelectionClick()
{
    AccessListModel* list = m_w.GetActiveList();
    if (list && list->selectedCount() > 0) {
        // While the find filter is on, selected rows it hides stay.
        const ListFilterModel* filter = m_w.filterOf(list);
        const bool filtering = filter && filter->isFiltering();
        // With the filter off, every selected row is deleted through deleteSelected. With it on,
        // only the shown selected rows are passed to deleteRows.
        const std::vector<int> rows = filtering ? filter->shownSelectedRows() : list->selectedRows();
        // One row is the one in sight; more may lie outside the view, so the question names them.
        if (rows.size() > 1) {
            QStringList names;
            // At most deletes::kNamesShown plate names are listed, while the full count is passed
            // separately.
            for (size_t i = 0; i < rows.size() && names.size() < deletes::kNamesShown; ++i)
                names.append(list->cell(rows[i], 1));
            if (!m_w.prompts().confirm(&m_w,
                    deletes::entriesQuestion(m_w.edits().title(list), names, static_cast<qsizetype>(rows.size())))) {
                // A refused question still refreshes the UI before returning.
                m_w.UpdateUI();
                return;
            }
        }
        if (filtering)
            m_w.edits().deleteRows(list, rows);
        else
            m_w.edits().deleteSelected(list);
    }
    m_w.UpdateUI();
}

void PlateCommands::mnuPlateDeleteDuplicatesClick()
{
    // Each bulk command first asks about entries hidden by the find filter, and a refusal cancels
    // it.
    if (!m_w.Find->ConfirmHiddenEntries(m_w.GetActiveList(), QStringLiteral("Delete duplicates")))
        return;
    DeleteDuplicates(m_w.GetActiveList());
}

void PlateCommands::mnuPlateClearListClick()
{
    AccessListModel* list = m_w.GetActiveList();
    // With entries hidden by the find filter, the question says so instead.
    const ListFilterModel* filter = m_w.filterOf(list);
    const bool hidden = filter && filter->isFiltering() && filter->shownCount() < list->count();
    const bool yes = hidden
        ? m_w.Find->ConfirmHiddenEntries(list, QStringLiteral("Delete all"))
        : m_w.prompts().confirm(&m_w, deletes::clearListQuestion(m_w.edits().title(list), list->count()));
    // Acts on the list that is active once the question has been answered.
    if (yes && m_w.GetActiveList())
        m_w.edits().clearList(m_w.GetActiveList());
    m_w.UpdateUI();
}

void PlateCommands::mnuSpaceRemoveClick()
{
    if (!m_w.Find->ConfirmHiddenEntries(m_w.GetActiveList(), QStringLiteral("Remove spaces")))
        return;
    RemoveSpaces(m_w.GetActiveList());
}

void PlateCommands::mnuPlateInsertSpacesClick()
{
    if (!m_w.Find->ConfirmHiddenEntries(m_w.GetActiveList(), QStringLiteral("Insert spaces")))
        return;
    InsertSpaces(m_w.GetActiveList());
}

void PlateCommands::mnuPlateUpperCaseClick()
{
    if (!m_w.Find->ConfirmHiddenEntries(m_w.GetActiveList(), QStringLiteral("To upper case")))
        return;
    if (AccessListModel* list = m_w.GetActiveList())
        m_w.edits().upperCase(list);
}

void PlateCommands::DeleteDuplicates(AccessListModel* list)
{
    if (!list)
        return;
    int removed = 0;
    {
        // The inner block ends the wait cursor's scope before the message box opens. Example: 3
        // removed gives "Deleted 3 plates"; 0 removed gives "No duplicates found".
        WaitCursor wait;
        removed = m_w.edits().deleteDuplicates(list);
    }
    if (removed > 0)
        m_w.prompts().information(&m_w, QStringLiteral("Deleted %1 plates").arg(removed));
    else
        m_w.prompts().information(&m_w, QStringLiteral("No duplicates found"));
}

void PlateCommands::RemoveSpaces(AccessListModel* list)
{
    // spaces() takes one flag for both commands: false removes spaces and true inserts them.
    if (list)
        m_w.edits().spaces(list, false);
}

void PlateCommands::InsertSpaces(AccessListModel* list)
{
    if (list)
        m_w.edits().spaces(list, true);
}

// Sorts the model itself by the clicked column, under a wait cursor.
void PlateCommands::DoColumnClick(AccessListModel* sender, int column)
{
    WaitCursor wait;
    m_w.edits().sort(sender, column);
}

void PlateCommands::OnListExit(AccessListModel* sender)
{
    // Rows are deselected in order; the editor shows the last row that was selected.
    const int last = sender->deselectAll();
    if (last >= 0)
        OnSelectPlate(sender, last, false);
    m_w.UpdateUI();
}

void PlateCommands::OnKeyUp(AccessListModel* sender, int key)
{
    // On the device list, Delete goes to the device handler and any other key refreshes the
    // command states. On a plate list only Delete is handled, and its handler refreshes the states
    // itself.
    if (sender == &m_w.hostModel()) {
        if (key == Qt::Key_Delete)
            m_w.Devices->mnuHostDeleteSelectionClick();
        else
            m_w.UpdateUI();
        return;
    }
    if (key == Qt::Key_Delete)
        mnuPlateDeleteSelectionClick();
}
