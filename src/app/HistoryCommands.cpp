/*
 * Opens the change history dialog, either for one plate or for all changes, reading the
 * workspace's state folder. currentPlate takes the plate from column 1 of the active list's first
 * selected row. Failing that, it takes the trimmed text of the editor field belonging to that
 * list's page.
 */
#include "app/HistoryCommands.h"

#include "app/ChangeHistoryDialog.h"
#include "app/ListEdits.h"
#include "app/PlateEditor.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowJournal.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"

#include <QLineEdit>

HistoryCommands::HistoryCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("History"));
}

QString HistoryCommands::currentPlate() const
{
    const AccessListModel* list = m_w.GetActiveList();
    if (!list)
        return {};
    if (const int row = list->firstSelected(); row >= 0)
        return list->cell(row, 1);
    const PlateEditor* editor = m_w.PageControlEditPlate;
    // The page-0 list uses EditPlate; any other list uses EditPlate2.
    return (list == m_w.GetListByPage(0) ? editor->EditPlate : editor->EditPlate2)->text().trimmed();
}

void HistoryCommands::mnuPlateHistoryClick()
{
    const QString plate = currentPlate();
    if (plate.isEmpty()) {
        m_w.prompts().information(&m_w, QStringLiteral("Select an entry or type a plate first."));
        return;
    }
    show(plate);
}

void HistoryCommands::mnuChangeHistoryClick()
{
    show({});
}

void HistoryCommands::show(const QString& plate)
{
    // What was just changed is in the files before they are read.
    if (WindowJournal* journal = m_w.edits().journal())
        journal->waitIdle();
    ChangeHistoryDialog dialog(&m_w, m_w.workspace().stateFolder(), plate);
    // The hook gets the dialog in place of exec(); the dialog is destroyed when show returns.
    if (dialogHook) {
        dialogHook(dialog);
        return;
    }
    dialog.exec();
}
