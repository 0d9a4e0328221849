// Program entry: the application title, the main window, then the two dialogs it uses.
#include "about/UAbout.h"
#include "app/UMain.h"
#include "app/WindowCommandLine.h"
#include "import/UImport.h"
#include "process/HeapSetup.h"
#include "storage/UTools.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    KeepSecretsOutOfCoreDumps();
    PrepareHeapForLargeLists();
    if (const std::optional<int> status = AnswerInfoOptions(argc, argv, std::cout))
        return *status;
    QApplication app(argc, argv);
    // The title of the application: window caption and message boxes carry it.
    QApplication::setApplicationName(QStringLiteral("KOVA List"));
    SetDesktopIdentity();

    TFormMain FormMain;
    auto* FormImport = new TFormImport(&FormMain);
    FormImport->hide();
    FormMain.Files->setImportDialog(FormImport);
    auto* FormAbout = new TFormAbout(&FormMain);
    FormAbout->hide();
    FormMain.setAboutDialog(FormAbout);

    FormMain.show();
    return app.exec();
}
