// A window opened read-only because another program held the state lock: once that program has
// ended, it may take the lock over instead of dropping its edits at exit.
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "storage/AutoSaver.h"
#include "storage/StateLock.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr int kLockWatchMs = 3000;

}  // namespace

void TFormMain::watchLockHolder()
{
    // A refused folder is never written, whoever holds the lock.
    if (FWorkspace->refused())
        return;
    FLockWatch = new QTimer(this);
    FLockWatch->setObjectName(QStringLiteral("FLockWatch"));
    FLockWatch->setInterval(kLockWatchMs);
    connect(FLockWatch, &QTimer::timeout, this, [this] {
        const bool gone = FStateLock->holderGone();
        FHolderGone = gone;
        updateCommands();
        StatusBar1->lblSaveState->setText(gone
                ? QStringLiteral("The other copy has ended: File > Take over the state folder "
                                 "saves the lists and devices of this window")
                : QStringLiteral("Another copy owns the state folder: changes here are not "
                                 "saved (checking every few seconds)"));
    });
    FLockWatch->start();
}

void TFormMain::mnuFileTakeOverClick()
{
    if (!FStateReadOnly || !FLockWatch)
        return;
    if (!prompts().confirm(this,
            QStringLiteral("Take over the state folder? The lists and devices of this window "
                           "replace those saved in it.")))
        return;
    if (!FStateLock->tryLock()) {
        prompts().error(this, FStateLock->message());
        return;
    }
    FLockWatch->stop();
    FHolderGone = false;
    updateCommands();
    FStateReadOnly = false;
    showErrors(startSaving());
    // What this window holds is the state from now on: every file is written.
    for (int file = 0; file <= kSettingsFile; ++file)
        FAutoSaver->markChanged(file);
    FAutoSaver->saveNow();
}
