#pragma once
// The window's commands on the plate lists: the plate editor's "Add / update" buttons and how it
// follows the rows chosen in a list, the Plates menu's bulk commands on the active list, Delete on
// a list, and sorting by a column.

#include <QObject>

class AccessListModel;
class TFormMain;

class PlateCommands : public QObject
{
    Q_OBJECT
public:
    explicit PlateCommands(TFormMain& window);

    bool AddOrUpdateWiegand(const QString& plate, const QString& number, bool update);
    bool AddOrUpdatePlate(AccessListModel* list, const QString& plate, const QString& validity, bool update);
    void btnAddClick();
    void btnAdd2Click();

    // The editors show the row whose selection changed last, or the row moved to (the current row).
    void OnSelectPlate(AccessListModel* sender, int row, bool selected);
    void OnCurrentRow(AccessListModel* sender);
    // Leaving a list deselects it; Delete in a list deletes its selection.
    void OnListExit(AccessListModel* sender);
    void OnKeyUp(AccessListModel* sender, int key);
    void DoColumnClick(AccessListModel* sender, int column);

    void mnuPlateDeleteSelectionClick();
    void mnuPlateDeleteDuplicatesClick();
    void mnuPlateClearListClick();
    void mnuSpaceRemoveClick();
    void mnuPlateInsertSpacesClick();
    void mnuPlateUpperCaseClick();
    void DeleteDuplicates(AccessListModel* list);
    void RemoveSpaces(AccessListModel* list);
    void InsertSpaces(AccessListModel* list);

private:
    TFormMain& m_w;
};
