// Undo and redo of every change of the lists (the steps themselves are ListEdits'), and saving as
// it happens with its state in the status bar.
#include "app/UMain.h"

#include "app/ListEdits.h"
#include "app/WindowWorkspace.h"
#include "storage/AutoSaver.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QUndoStack>

void TFormMain::createUndoAndSaving()
{
    // From now on (the lists are loaded) a change that is no step drops the steps kept.
    connect(FEdits, &ListEdits::stepsChanged, this, &TFormMain::updateUndoActions);
    FEdits->watchForeignChanges();
    updateUndoActions();

    if (FStateReadOnly) {
        StatusBar1->lblSaveState->setText(
            QStringLiteral("Another copy owns the state folder: changes here are not saved"));
        watchLockHolder();
        return;
    }
    FStartErrors.append(startSaving());
}

QStringList TFormMain::startSaving()
{
    // Files that could not be read (or are damaged) are kept aside now, before any save.
    const QStringList kept = FWorkspace->keepUnreadableNow();
    FAutoSaver = new AutoSaver(*FWorkspace, this);
    FAutoSaver->watchWorkspace();
    connect(FAutoSaver, &AutoSaver::statusChanged, StatusBar1->lblSaveState, &QLabel::setText);
    auto option = [this](QCheckBox* box, bool TOptions::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            FWorkspace->options().*field = on;
            FAutoSaver->markChanged(kSettingsFile);
        });
    };
    option(PageControlEditPlate->chkUppercase, &TOptions::uppercase);
    option(PageControlEditPlate->chkUppercase2, &TOptions::uppercase2);
    option(PageControlEditPlate->chkAlways, &TOptions::always);
    StatusBar1->lblSaveState->setText(QStringLiteral("All changes saved"));
    return kept;
}

void TFormMain::updateUndoActions()
{
    const QUndoStack* stack = FEdits->stack();
    // The step's name goes into the item; whether it is enabled is its rule's (MainActions).
    Actions->mnuUndo->setText(stack->canUndo() ? QStringLiteral("Undo ") + stack->undoText() : QStringLiteral("Undo"));
    Actions->mnuRedo->setText(stack->canRedo() ? QStringLiteral("Redo ") + stack->redoText() : QStringLiteral("Redo"));
    updateCommands();
}

void TFormMain::mnuUndoClick()
{
    if (FEdits->undo())
        UpdateUI();
}

void TFormMain::mnuRedoClick()
{
    if (FEdits->redo())
        UpdateUI();
}
