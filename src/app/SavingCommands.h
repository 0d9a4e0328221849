#pragma once
// The window's hold on the state folder: its lock (and taking it over once another copy that held
// it has ended), saving as it happens with its state in the status bar, the save at exit, and
// Edit > "Undo" / "Redo" of the steps ListEdits keeps.

#include <QObject>
#include <QStringList>

#include <memory>

class AutoSaver;
class QTimer;
class StateLock;
class WindowJournal;
class TFormMain;

class SavingCommands : public QObject
{
    Q_OBJECT
public:
    explicit SavingCommands(TFormMain& window);
    ~SavingCommands() override;

    // Takes the state folder's lock at start-up; without it (or when the folder was refused) the
    // window never writes the folder. Returns what the operator is told (empty: the lock is held).
    QString lockState(const QString& folder, bool refused);
    // False when another program held the state folder: this window does not write it.
    bool ownsState() const { return !FStateReadOnly; }
    // Whether the copy that held the lock has ended (File > "Take over the state folder").
    bool holderGone() const { return FHolderGone; }
    AutoSaver* autoSaver() const { return FAutoSaver; }  // nullptr unless ownsState()
    WindowJournal* journal() const { return FJournal; }  // nullptr unless ownsState()

    // Once the lists are loaded: undo from now on, and saving as it happens (or watching the lock's
    // holder); returns what the operator is told.
    QStringList createUndoAndSaving();
    // At exit: every file written once more (after a running save), then the lock released.
    QStringList saveAndUnlock();

    void mnuUndoClick();
    void mnuRedoClick();
    void updateUndoActions();
    void mnuFileTakeOverClick();

private:
    // Saving as it happens, from now on; returns what the operator is told.
    QStringList startSaving();
    // The change journal, from now on (with the state folder owned).
    void startJournal();
    // Without the lock: offers mnuFileTakeOver once its holder has ended.
    void watchLockHolder();

    TFormMain& m_w;
    std::unique_ptr<StateLock> FStateLock;
    bool FStateReadOnly = false;
    bool FHolderGone = false;
    QTimer* FLockWatch = nullptr;
    AutoSaver* FAutoSaver = nullptr;
    WindowJournal* FJournal = nullptr;
};
