// The state folder's lock and taking it over, saving as it happens with its state in the status
// bar, the save at exit, and undo and redo of every change of the lists (the steps are ListEdits').
#include "app/SavingCommands.h"

#include "app/ListEdits.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowJournal.h"
#include "app/WindowWorkspace.h"
#include "lists/LocalClock.h"
#include "storage/AutoSaver.h"
#include "storage/ChangeJournal.h"
#include "storage/StateLock.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QUndoStack>

namespace {

constexpr int kLockWatchMs = 3000;

}  // namespace

SavingCommands::SavingCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Saving"));
}

SavingCommands::~SavingCommands() = default;

QString SavingCommands::lockState(const QString& folder, bool refused)
{
    // One copy at a time writes the state folder; a second one only shows what is there.
    FStateLock = std::make_unique<StateLock>(folder);
    if (refused) {
        FStateReadOnly = true;
    } else if (!FStateLock->tryLock()) {
        FStateReadOnly = true;
        return FStateLock->message()
            + QStringLiteral("\nThis window will not save its lists and devices when it closes, unless it takes the "
                             "state folder over (File menu) once that program has ended.");
    }
    return {};
}

QStringList SavingCommands::createUndoAndSaving()
{
    // From now on (the lists are loaded) a change that is no step drops the steps kept.
    connect(&m_w.edits(), &ListEdits::stepsChanged, this, &SavingCommands::updateUndoActions);
    m_w.edits().watchForeignChanges();
    updateUndoActions();

    if (FStateReadOnly) {
        m_w.StatusBar1->lblSaveState->setText(
            QStringLiteral("Another copy owns the state folder: changes here are not saved"));
        watchLockHolder();
        return {};
    }
    return startSaving();
}

QStringList SavingCommands::startSaving()
{
    // Files that could not be read (or are damaged) are kept aside now, before any save.
    const QStringList kept = m_w.workspace().keepUnreadableNow();
    startJournal();
    FAutoSaver = new AutoSaver(m_w.workspace(), this);
    FAutoSaver->watchWorkspace();
    connect(FAutoSaver, &AutoSaver::statusChanged, m_w.StatusBar1->lblSaveState, &QLabel::setText);
    auto option = [this](QCheckBox* box, bool TOptions::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            m_w.workspace().options().*field = on;
            FAutoSaver->markChanged(kSettingsFile);
        });
    };
    option(m_w.PageControlEditPlate->chkUppercase, &TOptions::uppercase);
    option(m_w.PageControlEditPlate->chkUppercase2, &TOptions::uppercase2);
    option(m_w.PageControlEditPlate->chkAlways, &TOptions::always);
    m_w.StatusBar1->lblSaveState->setText(QStringLiteral("All changes saved"));
    return kept;
}

void SavingCommands::startJournal()
{
    // Months past the retention go at start; from now on each change is recorded.
    const QString folder = m_w.workspace().stateFolder();
    ChangeJournal(folder).applyRetention(m_w.workspace().options().historyDays, LocalNow().date());
    FJournal = new WindowJournal(folder, this);
    connect(FJournal, &WindowJournal::written, this, [this](bool ok, const QString& error) {
        QLabel* label = m_w.StatusBar1->lblHistoryState;
        label->setText(ok ? QString() : QStringLiteral("Change history not written: %1").arg(error));
        label->setVisible(!ok);
    });
    m_w.edits().setJournal(FJournal);
}

void SavingCommands::updateUndoActions()
{
    const QUndoStack* stack = m_w.edits().stack();
    // The step's name goes into the item; whether it is enabled is its rule's (MainActions).
    m_w.Actions->mnuUndo->setText(
        stack->canUndo() ? QStringLiteral("Undo ") + stack->undoText() : QStringLiteral("Undo"));
    m_w.Actions->mnuRedo->setText(
        stack->canRedo() ? QStringLiteral("Redo ") + stack->redoText() : QStringLiteral("Redo"));
    m_w.updateCommands();
}

void SavingCommands::mnuUndoClick()
{
    // A step on a group's lists shows that group (GroupCommands).
    if (m_w.Groups->showingWhatChanges([this] { return m_w.edits().undo(); }))
        m_w.UpdateUI();
}

void SavingCommands::mnuRedoClick()
{
    if (m_w.Groups->showingWhatChanges([this] { return m_w.edits().redo(); }))
        m_w.UpdateUI();
}

void SavingCommands::watchLockHolder()
{
    // A refused folder is never written, whoever holds the lock.
    if (m_w.workspace().refused())
        return;
    FLockWatch = new QTimer(this);
    FLockWatch->setObjectName(QStringLiteral("FLockWatch"));
    FLockWatch->setInterval(kLockWatchMs);
    connect(FLockWatch, &QTimer::timeout, this, [this] {
        const bool gone = FStateLock->holderGone();
        FHolderGone = gone;
        m_w.updateCommands();
        m_w.StatusBar1->lblSaveState->setText(gone
                ? QStringLiteral("The other copy has ended: File > Take over the state folder "
                                 "saves the lists and devices of this window")
                : QStringLiteral("Another copy owns the state folder: changes here are not "
                                 "saved (checking every few seconds)"));
    });
    FLockWatch->start();
}

void SavingCommands::mnuFileTakeOverClick()
{
    if (!FStateReadOnly || !FLockWatch)
        return;
    if (!m_w.prompts().confirm(&m_w,
            QStringLiteral("Take over the state folder? The lists and devices of this window "
                           "replace those saved in it.")))
        return;
    if (!FStateLock->tryLock()) {
        m_w.prompts().error(&m_w, FStateLock->message());
        return;
    }
    FLockWatch->stop();
    FHolderGone = false;
    m_w.updateCommands();
    FStateReadOnly = false;
    m_w.showErrors(startSaving());
    // What this window holds is the state from now on: every file is written.
    for (int file = 0; file <= kSettingsFile; ++file)
        FAutoSaver->markChanged(file);
    FAutoSaver->markGroupsChanged();
    FAutoSaver->saveNow();
}

QStringList SavingCommands::saveAndUnlock()
{
    if (FStateReadOnly)
        return {};
    QStringList errors;
    // Every save is attempted; each failure is told. Saving as it happens writes the five files
    // it may write (files kept identical are not touched), after waiting for a running save.
    if (FAutoSaver) {
        for (int file = 0; file <= kSettingsFile; ++file)
            FAutoSaver->markChanged(file);
        errors = FAutoSaver->flush();
    } else {
        errors = m_w.workspace().save();
    }
    // The change history is written before the folder is given up.
    if (FJournal)
        FJournal->waitIdle();
    FStateLock->unlock();
    return errors;
}
