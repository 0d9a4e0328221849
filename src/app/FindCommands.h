#pragma once
// The find box's part in the window's commands: the counts it changes, "Select all" of the rows it
// shows, and what a command says about the entries it hides.

#include <QObject>

class AccessListModel;
class TFormMain;

class FindCommands : public QObject
{
    Q_OBJECT
public:
    explicit FindCommands(TFormMain& window);

    void edtFindChange();
    void UpdateListCaptions();
    // The device list's count and the status bar's "n of m entries shown".
    void showCounts();
    // Asks before a whole-list command acts on entries the find filter hides; true to go on.
    bool ConfirmHiddenEntries(AccessListModel* list, const QString& command);
    // Tells in the status bar when the entry just added or updated is hidden by the find filter.
    void ReportHiddenAdd(AccessListModel* list, const QString& plate);
    void mnuPlateSelectAllClick();

private:
    TFormMain& m_w;
};
