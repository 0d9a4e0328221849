// Open, Save as ... and Import of the active list, their file dialogs, and the file format.
#include "app/FileCommands.h"

#include "app/ListEdits.h"
#include "app/PartLayout.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "app/WaitCursor.h"
#include "app/WindowWorkspace.h"
#include "import/UImport.h"
#include "lists/AccessListModel.h"
#include "storage/AutoSaver.h"
#include "storage/ImportColumns.h"
#include "storage/ImportReader.h"
#include "storage/ListFiles.h"
#include "storage/TextFile.h"

#include <QFileDialog>
#include <QLocale>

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

QString FileCommands::chooseOpenFile(const QString& title)
{
    if (openFileHook)
        return openFileHook();
    OpenDialog1->setWindowTitle(title);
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
    const QString path = chooseOpenFile(QStringLiteral("Import"));
    if (path.isEmpty())
        return;
    // Program entry hands the dialog in; a window without one (tests) makes its own.
    if (!FormImport)
        FormImport = new TFormImport(&m_w);

    // The line chosen last time is offered again: a file with a header line comes again and again.
    int firstLine = m_w.workspace().options().importFirstLine;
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
    keepImportFirstLine(firstLine);
    AccessListModel* const list = m_w.GetActiveList();
    if (!list) {
        setFileFormat(delimiter, quote);
        return;
    }
    const QString title = m_w.edits().title(list);
    // "the white list", "the Wiegand match list" inside a sentence.
    const QString inSentence = list == m_w.GetListByPage(0) ? title : title.toLower();
    FileBytesResult read = ReadFileBytes(path);
    if (!read.exists || !read.ok) {
        m_w.prompts().error(
            &m_w, !read.error.isEmpty() ? read.error : QStringLiteral("Cannot open file \"%1\".").arg(path));
        return;
    }
    ImportSettings settings;
    settings.wiegand = list == m_w.GetListByPage(0);
    settings.firstLine = firstLine;
    settings.delimiter = delimiter;
    settings.quote = quote;
    settings.columns = FormImport->Columns();
    settings.blanksSeparate = FormImport->BlanksSeparateFields();
    ListRows rows;
    ImportResult r;
    {
        WaitCursor wait;
        r = ReadImport(BytesForEncoding(std::move(read.bytes), FormImport->Encoding()), settings, rows);
    }
    if (!r.file.ok) {
        m_w.prompts().error(&m_w, r.file.error);
        return;
    }

    // Entries already there are not dropped unasked.
    bool add = false;
    if (list->count() > 0) {
        const int choice = m_w.prompts().choose(&m_w,
            QStringLiteral("Replace the %1 %2 of the %3, or add to %4?")
                .arg(QLocale(QLocale::English).toString(list->count()))
                .arg(list->count() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                .arg(inSentence)
                .arg(list->count() == 1 ? QStringLiteral("it") : QStringLiteral("them")),
            {QStringLiteral("Replace"), QStringLiteral("Add"), QStringLiteral("Cancel")});
        if (choice != 0 && choice != 1)
            return;
        add = choice == 1;
    }
    // The accepted choices serve Open, Save as ... and the state files from now on.
    setFileFormat(delimiter, quote);
    {
        WaitCursor wait;
        if (add) {
            // Appended after the entries there, in file order; equal plates are not merged, as
            // an import never merges them.
            ListRows both = list->entries();
            both.reserve(both.size() + rows.size());
            for (ListEntry& e : rows) {
                e.rowNumber = static_cast<qint32>(both.size() + 1);
                both.push_back(std::move(e));
            }
            m_w.edits().replaceRows(list, QStringLiteral("Import into %1").arg(title), std::move(both), false, path);
        } else {
            m_w.edits().replaceRows(list, QStringLiteral("Import into %1").arg(title), std::move(rows), false, path);
        }
    }
    m_w.prompts().information(&m_w, ImportReportText(r, inSentence));
    m_w.UpdateUI();
}

void FileCommands::keepImportFirstLine(int firstLine)
{
    int& kept = m_w.workspace().options().importFirstLine;
    if (kept == firstLine)
        return;
    kept = firstLine;
    // Kept with the options, so the next start offers it too.
    if (AutoSaver* saver = m_w.Saving->autoSaver())
        saver->markChanged(kSettingsFile);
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
