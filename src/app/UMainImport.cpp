// The Import command of the main window.
#include "app/UMain.h"

void TFormMain::mnuFileImportClick()
{
    // Not wired to the import dialog yet.
}
