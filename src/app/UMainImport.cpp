// The Import command of the main window.
#include "app/UMain.h"

#include "app/ListEdits.h"

#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "import/UImport.h"
#include "lists/AccessListModel.h"
#include "storage/ListFiles.h"

void TFormMain::mnuFileImportClick()
{
    const QString path = chooseOpenFile();
    if (path.isEmpty())
        return;
    // Program entry hands the dialog in; a window without one (tests) makes its own.
    if (!FormImport)
        FormImport = new TFormImport(this);

    // Every import starts at line 1; the line chosen last time is not kept.
    int firstLine = 1;
    FormImport->SetSecondColumnHeading(FActiveList != nullptr && FActiveList == GetListByPage(0));
    QChar delimiter = FWorkspace->options().delimiter;
    QChar quote = FWorkspace->options().quoteChar;
    QString error;
    if (!ExecuteImport(*FormImport, path, firstLine, delimiter, quote, &error)) {
        if (!error.isEmpty())
            prompts().error(this, error);
        return;
    }
    // The accepted choices serve Open, Save as ... and the state files from now on.
    setFileFormat(delimiter, quote);
    if (FActiveList) {
        const FileResult r = FEdits->loadList(FActiveList, path, firstLine, delimiter, quote,
            QStringLiteral("Import into %1").arg(FEdits->title(FActiveList)), FormImport->BlanksSeparateFields());
        if (!r.ok)
            prompts().error(this, r.error);
        else if (r.entriesCleaned > 0)
            prompts().information(this, CleanedEntriesMessage(r.entriesCleaned));
    }
    UpdateUI();
}
