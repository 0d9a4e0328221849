// Open, Save as ... and Import of the active list, their file dialogs, and the file format.
#include "app/FileCommands.h"

#include "app/ListEdits.h"
#include "app/PartLayout.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "import/UImport.h"
#include "lists/AccessListModel.h"
#include "storage/AutoSaver.h"
#include "storage/ImportColumns.h"
#include "storage/ListFiles.h"
#include "storage/TextFile.h"

#include <QFileDialog>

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

namespace {

using part::named;

QFileDialog* makeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode)
{
    auto* dialog = named(new QFileDialog(parent), name);
    dialog->setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen) {
        // Open and Import: a spreadsheet's export is a .csv file.
        dialog->setNameFilters(
            {QStringLiteral("Text and CSV files (*.txt *.csv)"), QStringLiteral("Text files (*.txt)"),
                QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
    } else {
        dialog->setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
    }
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(true);
    if (mode == QFileDialog::AcceptOpen)
        dialog->setFileMode(QFileDialog::ExistingFile);
    else
        dialog->setFileMode(QFileDialog::AnyFile);
    return dialog;
}

}  // namespace

FileCommands::FileCommands(TFormMain& window)
    : QObject(&window)
    , m_w(window)
{
    setObjectName(QStringLiteral("Files"));
}

void FileCommands::createFileDialogs()
{
    OpenDialog1 = makeFileDialog(&m_w, "OpenDialog1", QFileDialog::AcceptOpen);
    SaveDialog1 = makeFileDialog(&m_w, "SaveDialog1", QFileDialog::AcceptSave);
}

QString FileCommands::chooseOpenFile()
{
    if (openFileHook)
        return openFileHook();
    // One dialog for Open and Import, so it offers the file chosen last by either.
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return {};
    return OpenDialog1->selectedFiles().constFirst();
}

QString FileCommands::chooseSaveFile()
{
    if (saveFileHook)
        return saveFileHook();
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return {};
    return SaveDialog1->selectedFiles().constFirst();
}

void FileCommands::mnuFileOpenClick()
{
    const QString path = chooseOpenFile();
    if (path.isEmpty())
        return;
    if (AccessListModel* list = m_w.GetActiveList()) {
        const TOptions& options = m_w.workspace().options();
        const FileResult r = m_w.edits().loadList(list, path, 1, options.delimiter, options.quoteChar,
            QStringLiteral("Open into %1").arg(m_w.edits().title(list)));
        if (!r.ok)
            m_w.prompts().error(&m_w, r.error);
        else if (r.entriesCleaned > 0)
            m_w.prompts().information(&m_w, CleanedEntriesMessage(r.entriesCleaned));
    }
    m_w.UpdateUI();
}

void FileCommands::mnuFileSaveClick()
{
    if (!m_w.GetActiveList())
        return;
    const QString path = chooseSaveFile();
    if (path.isEmpty())
        return;
    const TOptions& options = m_w.workspace().options();
    const FileResult r = SaveListFile(*m_w.GetActiveList(), path, options.delimiter, options.quoteChar);
    if (r.ok)
        m_w.prompts().information(&m_w, QStringLiteral("File saved %1").arg(path));
    else
        m_w.prompts().error(&m_w, r.error);
}

void FileCommands::mnuFileImportClick()
{
    const QString path = chooseOpenFile();
    if (path.isEmpty())
        return;
    // Program entry hands the dialog in; a window without one (tests) makes its own.
    if (!FormImport)
        FormImport = new TFormImport(&m_w);

    // Every import starts at line 1; the line chosen last time is not kept.
    int firstLine = 1;
    const AccessListModel* target = m_w.GetActiveList();
    // Columns 1 and 2 read the file as a list file, as always; a pick is for that file only.
    FormImport->SetColumns(ImportColumns{});
    FormImport->SetSecondColumnHeading(target != nullptr && target == m_w.GetListByPage(0));
    QChar delimiter = m_w.workspace().options().delimiter;
    QChar quote = m_w.workspace().options().quoteChar;
    QString error;
    if (!ExecuteImport(*FormImport, path, firstLine, delimiter, quote, &error)) {
        if (!error.isEmpty())
            m_w.prompts().error(&m_w, error);
        return;
    }
    // The accepted choices serve Open, Save as ... and the state files from now on.
    setFileFormat(delimiter, quote);
    const ImportColumns columns = FormImport->Columns();
    AccessListModel* const list = m_w.GetActiveList();
    if (list && !columns.isListForm()) {
        ListRows rows;
        const FileResult r
            = readByColumns(path, list == m_w.GetListByPage(0), firstLine, delimiter, quote, columns, rows);
        if (!r.ok) {
            m_w.prompts().error(&m_w, r.error);
        } else {
            m_w.edits().replaceRows(
                list, QStringLiteral("Import into %1").arg(m_w.edits().title(list)), std::move(rows), false, path);
            if (r.entriesCleaned > 0)
                m_w.prompts().information(&m_w, CleanedEntriesMessage(r.entriesCleaned));
        }
    } else if (list) {
        const FileResult r = m_w.edits().loadList(list, path, firstLine, delimiter, quote,
            QStringLiteral("Import into %1").arg(m_w.edits().title(list)), FormImport->BlanksSeparateFields());
        if (!r.ok)
            m_w.prompts().error(&m_w, r.error);
        else if (r.entriesCleaned > 0)
            m_w.prompts().information(&m_w, CleanedEntriesMessage(r.entriesCleaned));
    }
    m_w.UpdateUI();
}

void FileCommands::setFileFormat(QChar delimiter, QChar quote)
{
    TOptions& options = m_w.workspace().options();
    const bool changed = options.delimiter != delimiter || options.quoteChar != quote;
    options.delimiter = delimiter;
    options.quoteChar = quote;
    if (AutoSaver* saver = m_w.Saving->autoSaver()) {
        // A new separator or quote rewrites the four lists in it, before the settings name it.
        for (int file = 0; file <= kSettingsFile; ++file)
            if (changed || file == kSettingsFile)
                saver->markChanged(file);
    }
}
