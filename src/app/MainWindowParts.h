#pragma once
// The main window's parts (the plate editor, the plate lists, the centre strip, the device panel,
// the status bar, the actions and menus) with their places on the window, and the command classes
// that hold the handlers. TFormMain makes the commands and wires everything to the lists.

#include "app/CameraCommands.h"
#include "app/DeviceCommands.h"
#include "app/DevicePanel.h"
#include "app/FileCommands.h"
#include "app/FindCommands.h"
#include "app/GroupCommands.h"
#include "app/ListCheckCommands.h"
#include "app/MainActions.h"
#include "app/MainMenus.h"
#include "app/MainStatusBar.h"
#include "app/PlateCommands.h"
#include "app/PlateEditor.h"
#include "app/PlateListPages.h"
#include "app/SavingCommands.h"
#include "app/TransferCommands.h"

#include <QMainWindow>

class WindowWorkspace;

class MainWindowParts : public QMainWindow
{
    Q_OBJECT
public:
    // The parts (objectName = member name, the plate lists' "PanelPlateLists").
    QWidget* PanelLeft = nullptr;
    PlateEditor* PageControlEditPlate = nullptr;
    PlateListPages* PlateLists = nullptr;
    CenterPanel* PanelCenter = nullptr;
    DevicePanel* PanelRight = nullptr;
    MainStatusBar* StatusBar1 = nullptr;
    MainActions* Actions = nullptr;
    MainMenus* Menus = nullptr;
    // The commands, each owning a group of handlers.
    CameraCommands* Cameras = nullptr;
    ListCheckCommands* ListChecks = nullptr;
    PlateCommands* Plates = nullptr;
    FindCommands* Find = nullptr;
    DeviceCommands* Devices = nullptr;
    FileCommands* Files = nullptr;
    TransferCommands* Transfers = nullptr;
    SavingCommands* Saving = nullptr;
    GroupCommands* Groups = nullptr;

    // The two sides share what the centre strip leaves.
    void FormResize();

protected:
    explicit MainWindowParts(QWidget* parent)
        : QMainWindow(parent)
    {}

    // The parts, in tab order, showing the workspace's lists; menus offer saving when this window
    // may write the state (Saving is made first).
    void createLayout(WindowWorkspace& workspace);
    void placePanels();
    // Keeps the window inside the available screen area (an odd scale factor can make it larger).
    void fitToScreen();
    void showEvent(QShowEvent* event) override;

private:
    int FLeftWidth = 350;
    int FRightWidth = 450;
    bool FPlacedOnScreen = false;
};
