#pragma once
// The change history's commands of the main window: an entry's "History…" (list popup and
// Plates menu) and Help > "Change history".

#include <QObject>
#include <QString>

#include <functional>

class ChangeHistoryDialog;
class TFormMain;

class HistoryCommands : public QObject
{
    Q_OBJECT
public:
    explicit HistoryCommands(TFormMain& window);

    // The plate whose history "History…" shows: the active list's first selected entry, else
    // the plate in the editor.
    QString currentPlate() const;
    void mnuPlateHistoryClick();
    void mnuChangeHistoryClick();

    // Tests look at the dialog while it is open (it is modal otherwise).
    std::function<void(ChangeHistoryDialog&)> dialogHook;

private:
    void show(const QString& plate);

    TFormMain& m_w;
};
