// The plate editor, the bulk commands on the active list, sorting and row drawing.
#include "app/UMain.h"

#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "lists/AccessListModel.h"
#include "lists/EntryRules.h"
#include "storage/Workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>

bool TFormMain::AddOrUpdateWiegand(const QString& plate, const QString& number, bool update)
{
    addOrUpdateUndoable(&FWorkspace->wiegandList(), plate, number, update);
    return true;
}

bool TFormMain::AddOrUpdatePlate(AccessListModel* list, const QString& plate, const QString& validity, bool update)
{
    addOrUpdateUndoable(list, plate, validity, update);
    return true;
}

void TFormMain::ClearList(AccessListModel* list)
{
    list->clearList();
    copySortState();
}

void TFormMain::btnAddClick()
{
    QString plate = EditPlate->text();
    if (chkUppercase->isChecked())
        plate = EntryRules::UpperPlate(plate);
    if (!EntryRules::IsValidPlate(plate)) {
        EditPlate->setFocus();
        return;
    }
    const QString number = EditNumber->text();
    if (!EntryRules::IsValidWiegandNumber(number)) {
        // Nothing is added; the focus shows which value was refused.
        EditNumber->setFocus();
        return;
    }
    if (AddOrUpdateWiegand(plate, number, true)) {
        EditPlate->clear();
        EditNumber->clear();
    }
    EditPlate->setFocus();
    UpdateUI();
}

void TFormMain::btnAdd2Click()
{
    if (!FActiveList)
        return;
    QString plate = EditPlate2->text();
    if (chkUppercase2->isChecked())
        plate = EntryRules::UpperPlate(plate);
    if (!EntryRules::IsValidPlate(plate)) {
        EditPlate2->setFocus();
        return;
    }
    // Start and end are not compared: a period that ends before it starts is kept as given.
    const QString validity = chkAlways->isChecked()
        ? QString()
        : EntryRules::BuildValidity(EditDate1->date(), EditDate2->date(), EditTime1->time(), EditTime2->time());
    if (AddOrUpdatePlate(FActiveList, plate, validity, true))
        EditPlate2->clear();
    EditPlate2->setFocus();
    UpdateUI();
}

void TFormMain::OnSelectPlate(AccessListModel* sender, int row, bool selected)
{
    Q_UNUSED(selected);
    if (sender == &FWorkspace->wiegandList()) {
        EditPlate->setText(sender->cell(row, 1));
        EditNumber->setText(sender->cell(row, 2));
        return;
    }
    EditPlate2->setText(sender->cell(row, 1));
    const QString validity = sender->cell(row, 2);
    chkAlways->setChecked(validity.isEmpty());
    const EntryRules::ValidityParts parts = EntryRules::ParseValidity(validity);
    if (parts.startDate)
        EditDate1->setDate(*parts.startDate);
    if (parts.endDate)
        EditDate2->setDate(*parts.endDate);
    if (parts.startTime)
        EditTime1->setTime(*parts.startTime);
    if (parts.endTime)
        EditTime2->setTime(*parts.endTime);
}

void TFormMain::mnuPlateDeleteSelectionClick()
{
    if (FActiveList && FActiveList->selectedCount() > 0)
        deleteSelectedUndoable(FActiveList);
    UpdateUI();
}

void TFormMain::mnuPlateDeleteDuplicatesClick()
{
    DeleteDuplicates(FActiveList);
}

void TFormMain::mnuPlateClearListClick()
{
    if (prompts().confirm(this, QStringLiteral("Clear list ?")) && FActiveList)
        clearListUndoable(FActiveList);
    UpdateUI();
}

void TFormMain::mnuSpaceRemoveClick()
{
    RemoveSpaces(FActiveList);
}

void TFormMain::mnuPlateInsertSpacesClick()
{
    InsertSpaces(FActiveList);
}

void TFormMain::mnuPlateUpperCaseClick()
{
    if (FActiveList)
        upperCaseUndoable(FActiveList);
}

void TFormMain::DeleteDuplicates(AccessListModel* list)
{
    if (!list)
        return;
    int removed = 0;
    {
        WaitCursor wait;
        removed = deleteDuplicatesUndoable(list);
    }
    if (removed > 0)
        prompts().information(this, QStringLiteral("Deleted %1 plates").arg(removed));
    else
        prompts().information(this, QStringLiteral("No duplicates found"));
}

void TFormMain::RemoveSpaces(AccessListModel* list)
{
    if (list)
        spacesUndoable(list, false);
}

void TFormMain::InsertSpaces(AccessListModel* list)
{
    if (list)
        spacesUndoable(list, true);
}

void TFormMain::DoColumnClick(AccessListModel* sender, int column)
{
    WaitCursor wait;
    sortUndoable(sender, column);
    copySortState();
}

int TFormMain::DoCompare(AccessListModel* sender, int row1, int row2) const
{
    return sender ? sender->compareRows(row1, row2) : 0;
}

void TFormMain::OnDrawItem(
    QTreeView* sender, QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The device list shows its selection only while it has the keyboard focus (an open
    // popup menu of its own does not count as losing it). A selected device whose last send
    // failed stays red all the same: after a send the focus is on the button, and the marks
    // are what tells the operator which cameras to look at.
    bool showSelection = true;
    if (sender == HostList1) {
        showSelection = sender->hasFocus() || (QApplication::activePopupWidget() && focusWidget() == sender)
            || hostModel().mark(index.row()) == 1;
    }

    QColor background = option.palette.color(QPalette::Base);
    const QVariant brush = index.data(Qt::BackgroundRole);
    if (showSelection && brush.canConvert<QBrush>())
        background = brush.value<QBrush>().color();
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, background);
    painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    // Narrow columns (the hidden user name and password of the device list) stay empty.
    if (sender->header()->sectionSize(index.column()) > 4) {
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}
