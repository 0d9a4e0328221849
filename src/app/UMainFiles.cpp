// Open and Save as ... of the active list.
#include "app/UMain.h"

#include "app/ListEdits.h"

#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "lists/AccessListModel.h"
#include "storage/ListFiles.h"

#include <QFileDialog>

// An installed openFileHook replaces the dialog entirely; an empty result (cancelled, or no file
// selected) tells the caller to do nothing.
QString TFormMain::chooseOpenFile()
{
    if (openFileHook)
        return openFileHook();
    // One dialog for Open and Import, so it offers the file chosen last by either.
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return {};
    return OpenDialog1->selectedFiles().constFirst();
}

QString TFormMain::chooseSaveFile()
{
    if (saveFileHook)
        return saveFileHook();
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return {};
    return SaveDialog1->selectedFiles().constFirst();
}

// The file is read from its first line with the workspace's delimiter and quote character, and
// goes through FEdits so the whole load becomes one undoable step; entries cleaned while reading
// are reported only after a successful load.
void TFormMain::mnuFileOpenClick()
{
    const QString path = chooseOpenFile();
    if (path.isEmpty())
        return;
    if (FActiveList) {
        const TOptions& options = FWorkspace->options();
        const FileResult r = FEdits->loadList(FActiveList, path, 1, options.delimiter, options.quoteChar,
            QStringLiteral("Open into %1").arg(FEdits->title(FActiveList)));
        if (!r.ok)
            prompts().error(this, r.error);
        else if (r.entriesCleaned > 0)
            prompts().information(this, CleanedEntriesMessage(r.entriesCleaned));
    }
    // Reached whether or not there was an active list or the load worked, so the commands show the
    // state after the attempt.
    UpdateUI();
}

void TFormMain::mnuFileSaveClick()
{
    if (!FActiveList)
        return;
    const QString path = chooseSaveFile();
    if (path.isEmpty())
        return;
    const TOptions& options = FWorkspace->options();
    // Saving writes the list as it stands through SaveListFile and never touches FEdits, so it
    // records no undo step.
    const FileResult r = SaveListFile(*FActiveList, path, options.delimiter, options.quoteChar);
    if (r.ok)
        prompts().information(this, QStringLiteral("File saved %1").arg(path));
    else
        prompts().error(this, r.error);
}
