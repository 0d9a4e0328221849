// The plate editor, the bulk commands on the active list, sorting and row drawing.
#include "app/UMain.h"

#include "app/ListEdits.h"

#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "lists/ListFilterModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>

bool TFormMain::AddOrUpdateWiegand(const QString& plate, const QString& number, bool update)
{
    FEdits->addOrUpdate(&FWorkspace->wiegandList(), plate, number, update);
    return true;
}

bool TFormMain::AddOrUpdatePlate(AccessListModel* list, const QString& plate, const QString& validity, bool update)
{
    FEdits->addOrUpdate(list, plate, validity, update);
    return true;
}

void TFormMain::btnAddClick()
{
    const PlateEditor& e = *PageControlEditPlate;
    // A pasted control character would not survive the list file.
    QString plate = EntryRules::RemoveControlCharacters(e.EditPlate->text());
    if (e.chkUppercase->isChecked())
        plate = EntryRules::UpperPlate(plate);
    if (!EntryRules::IsValidPlate(plate)) {
        e.EditPlate->setFocus();
        StatusBar1->showMessage(EntryRules::PlateRuleText());
        return;
    }
    const QString number = EntryRules::RemoveControlCharacters(e.EditNumber->text());
    if (!EntryRules::IsValidWiegandNumber(number)) {
        // Nothing is added; the focus shows which value was refused.
        e.EditNumber->setFocus();
        StatusBar1->showMessage(EntryRules::WiegandRuleText());
        return;
    }
    StatusBar1->clearMessage();
    if (AddOrUpdateWiegand(plate, number, true)) {
        e.EditPlate->clear();
        e.EditNumber->clear();
        ReportHiddenAdd(&FWorkspace->wiegandList(), plate);
    }
    e.EditPlate->setFocus();
    UpdateUI();
}

void TFormMain::btnAdd2Click()
{
    if (!FActiveList)
        return;
    const PlateEditor& e = *PageControlEditPlate;
    const PeriodPanel& d = *e.PanelDateTime;
    QString plate = EntryRules::RemoveControlCharacters(e.EditPlate2->text());
    if (e.chkUppercase2->isChecked())
        plate = EntryRules::UpperPlate(plate);
    if (!EntryRules::IsValidPlate(plate)) {
        e.EditPlate2->setFocus();
        StatusBar1->showMessage(EntryRules::PlateRuleText());
        return;
    }
    StatusBar1->clearMessage();
    // Start and end are not compared: a period that ends before it starts is kept as given.
    const QString validity = e.chkAlways->isChecked()
        ? QString()
        : EntryRules::BuildValidity(
            d.EditDate1->date(), d.EditDate2->date(), d.EditTime1->time(), d.EditTime2->time(), d.weekdays());
    if (AddOrUpdatePlate(FActiveList, plate, validity, true)) {
        e.EditPlate2->clear();
        ReportHiddenAdd(FActiveList, plate);
    }
    e.EditPlate2->setFocus();
    UpdateUI();
}

void TFormMain::OnSelectPlate(AccessListModel* sender, int row, bool selected)
{
    Q_UNUSED(selected);
    const PlateEditor& e = *PageControlEditPlate;
    if (sender == &FWorkspace->wiegandList()) {
        e.EditPlate->setText(sender->cell(row, 1));
        e.EditNumber->setText(sender->cell(row, 2));
        return;
    }
    PeriodPanel& d = *e.PanelDateTime;
    e.EditPlate2->setText(sender->cell(row, 1));
    const QString validity = sender->cell(row, 2);
    e.chkAlways->setChecked(validity.isEmpty());
    const EntryRules::ValidityParts parts = EntryRules::ParseValidity(validity);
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

void TFormMain::OnCurrentRow(AccessListModel* sender)
{
    const QTreeView* view = viewOf(sender);
    int row = view ? view->currentIndex().row() : -1;
    // The view shows the find filter's rows; the editor reads the list's own.
    if (const ListFilterModel* filter = filterOf(sender); filter && row >= 0)
        row = filter->sourceRow(row);
    if (row < 0 || row >= sender->count())
        return;
    if (sender == &FWorkspace->hosts())
        PanelRight->showDevice(sender->cell(row, 0), sender->cell(row, 1));
    else
        OnSelectPlate(sender, row, sender->isSelected(row));
}

void TFormMain::mnuPlateDeleteSelectionClick()
{
    if (FActiveList && FActiveList->selectedCount() > 0) {
        // While the find filter is on, selected rows it hides stay.
        const ListFilterModel* filter = filterOf(FActiveList);
        if (filter && filter->isFiltering())
            FEdits->deleteRows(FActiveList, filter->shownSelectedRows());
        else
            FEdits->deleteSelected(FActiveList);
    }
    UpdateUI();
}

void TFormMain::mnuPlateDeleteDuplicatesClick()
{
    if (!ConfirmHiddenEntries(FActiveList, QStringLiteral("Delete duplicates")))
        return;
    DeleteDuplicates(FActiveList);
}

void TFormMain::mnuPlateClearListClick()
{
    // With entries hidden by the find filter, the question says so instead.
    const ListFilterModel* filter = filterOf(FActiveList);
    const bool hidden = filter && filter->isFiltering() && filter->shownCount() < FActiveList->count();
    const bool yes = hidden ? ConfirmHiddenEntries(FActiveList, QStringLiteral("Delete all"))
                            : prompts().confirm(this, QStringLiteral("Clear list ?"));
    if (yes && FActiveList)
        FEdits->clearList(FActiveList);
    UpdateUI();
}

void TFormMain::mnuSpaceRemoveClick()
{
    if (!ConfirmHiddenEntries(FActiveList, QStringLiteral("Remove spaces")))
        return;
    RemoveSpaces(FActiveList);
}

void TFormMain::mnuPlateInsertSpacesClick()
{
    if (!ConfirmHiddenEntries(FActiveList, QStringLiteral("Insert spaces")))
        return;
    InsertSpaces(FActiveList);
}

void TFormMain::mnuPlateUpperCaseClick()
{
    if (!ConfirmHiddenEntries(FActiveList, QStringLiteral("To upper case")))
        return;
    if (FActiveList)
        FEdits->upperCase(FActiveList);
}

void TFormMain::DeleteDuplicates(AccessListModel* list)
{
    if (!list)
        return;
    int removed = 0;
    {
        WaitCursor wait;
        removed = FEdits->deleteDuplicates(list);
    }
    if (removed > 0)
        prompts().information(this, QStringLiteral("Deleted %1 plates").arg(removed));
    else
        prompts().information(this, QStringLiteral("No duplicates found"));
}

void TFormMain::RemoveSpaces(AccessListModel* list)
{
    if (list)
        FEdits->spaces(list, false);
}

void TFormMain::InsertSpaces(AccessListModel* list)
{
    if (list)
        FEdits->spaces(list, true);
}

void TFormMain::DoColumnClick(AccessListModel* sender, int column)
{
    WaitCursor wait;
    FEdits->sort(sender, column);
}

void TFormMain::OnDrawItem(
    QTreeView* sender, QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Without the keyboard focus (an open popup menu of its own does not count as losing it)
    // the device list draws its selection in the inactive-selection colour, so what ">>>" sends
    // to can always be seen. A selected device whose last send failed stays red all the same:
    // after a send the focus is on the button, and the marks tell which cameras to look at.
    bool inactiveSelection = false;
    if (sender == PanelRight->HostList1) {
        inactiveSelection = !sender->hasFocus() && !(QApplication::activePopupWidget() && focusWidget() == sender)
            && hostModel().mark(index.row()) != 1;
    }

    QColor background = option.palette.color(QPalette::Base);
    QColor text = option.palette.color(QPalette::Text);
    const QVariant brush = index.data(Qt::BackgroundRole);
    if (brush.canConvert<QBrush>()) {
        if (inactiveSelection) {
            background = option.palette.color(QPalette::Inactive, QPalette::Highlight);
            text = option.palette.color(QPalette::Inactive, QPalette::HighlightedText);
        } else {
            background = brush.value<QBrush>().color();
        }
    }
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, background);
    painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    // Narrow columns (the hidden user name and password of the device list) stay empty.
    if (sender->header()->sectionSize(index.column()) > 4) {
        int textLeft = 4;
        // A device reached over plain http carries its mark before the host name.
        if (const QVariant icon = index.data(Qt::DecorationRole); icon.canConvert<QIcon>()) {
            const int side = std::min(16, r.height() - 2);
            icon.value<QIcon>().paint(painter, QRect(r.left() + 2, r.top() + (r.height() - side) / 2, side, side));
            textLeft = side + 5;
        }
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(r.adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}
