#pragma once
// The window's commands that check the lists: Plates > "Check lists" (findings shown in a dialog,
// each selectable on its list page) and Plates > "Delete ended periods".

#include "lists/ListChecker.h"

#include <QObject>

#include <functional>
#include <vector>

class CheckListsDialog;
class TFormMain;

class ListCheckCommands : public QObject
{
    Q_OBJECT
public:
    explicit ListCheckCommands(TFormMain& window);

    void mnuPlateCheckListsClick();
    void mnuPlateDeleteEndedClick();
    std::vector<ListChecker::Finding> CheckLists() const;
    // Shows a finding's entries selected on their list page.
    void SelectFinding(const ListChecker::Finding& finding);
    // Tests: receives the dialog instead of it being shown modally.
    std::function<void(CheckListsDialog&)> checkListsHook;

private:
    TFormMain& m_w;
};
