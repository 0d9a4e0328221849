#pragma once
// The window's commands that check the lists: Plates > "Check lists" (findings shown in a dialog,
// each selectable on its list page) and Plates > "Delete ended periods".

#include "app/CheckListsDialog.h"
#include "lists/ListChecker.h"

#include <QObject>

#include <functional>
#include <vector>

class TFormMain;

class ListCheckCommands : public QObject
{
    Q_OBJECT
public:
    explicit ListCheckCommands(TFormMain& window);

    void mnuPlateCheckListsClick();
    void mnuPlateDeleteEndedClick();
    // The lists shown (the chosen set) and the device list.
    std::vector<ListChecker::Finding> CheckLists() const;
    // Each group's lists merged with the shared ones, as its cameras see them.
    std::vector<CheckListsDialog::MergedFinding> CheckGroups() const;
    // Shows a merged finding's white entry selected, in the set that holds it.
    void SelectMergedFinding(const CheckListsDialog::MergedFinding& finding);
    // Shows a finding's entries selected on their list page.
    void SelectFinding(const ListChecker::Finding& finding);
    // Tests: receives the dialog instead of it being shown modally.
    std::function<void(CheckListsDialog&)> checkListsHook;

private:
    TFormMain& m_w;
};
