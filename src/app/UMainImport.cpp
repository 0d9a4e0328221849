// The Import command of the main window.
#include "app/UMain.h"

#include "app/ListEdits.h"

#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "import/UImport.h"
#include "lists/AccessListModel.h"
#include "storage/ImportColumns.h"
#include "storage/ListFiles.h"
#include "storage/TextFile.h"

namespace {

// An export read by the columns the operator picked; nothing changes when it cannot be read.
FileResult readByColumns(const QString& path, bool wiegand, int firstLine, QChar delimiter, QChar quote,
    const ImportColumns& columns, ListRows& rows)
{
    FileBytesResult read = ReadFileBytes(path);
    if (!read.exists || !read.ok) {
        FileResult r;
        r.ok = false;
        r.error = !read.error.isEmpty() ? read.error : QStringLiteral("Cannot open file \"%1\".").arg(path);
        return r;
    }
    return ReadListBytes(read.bytes, wiegand, firstLine, delimiter, quote, columns, rows);
}

}  // namespace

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
    // Columns 1 and 2 read the file as a list file, as always; a pick is for that file only.
    FormImport->SetColumns(ImportColumns{});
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
    const ImportColumns columns = FormImport->Columns();
    if (FActiveList && !columns.isListForm()) {
        ListRows rows;
        const FileResult r
            = readByColumns(path, FActiveList == GetListByPage(0), firstLine, delimiter, quote, columns, rows);
        if (!r.ok) {
            prompts().error(this, r.error);
        } else {
            FEdits->replaceRows(
                FActiveList, QStringLiteral("Import into %1").arg(FEdits->title(FActiveList)), std::move(rows), false);
            if (r.entriesCleaned > 0)
                prompts().information(this, CleanedEntriesMessage(r.entriesCleaned));
        }
    } else if (FActiveList) {
        const FileResult r = FEdits->loadList(FActiveList, path, firstLine, delimiter, quote,
            QStringLiteral("Import into %1").arg(FEdits->title(FActiveList)), FormImport->BlanksSeparateFields());
        if (!r.ok)
            prompts().error(this, r.error);
        else if (r.entriesCleaned > 0)
            prompts().information(this, CleanedEntriesMessage(r.entriesCleaned));
    }
    UpdateUI();
}
