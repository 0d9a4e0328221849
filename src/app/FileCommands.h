#pragma once
// The window's File commands on the active list: "Open...", "Save as ..." and "Import...", their
// file dialogs, and the separator and quote the lists' files use.

#include <QObject>

#include <functional>

class QFileDialog;
class TFormImport;
class TFormMain;

class FileCommands : public QObject
{
    Q_OBJECT
public:
    explicit FileCommands(TFormMain& window);

    void mnuFileOpenClick();
    void mnuFileSaveClick();
    void mnuFileImportClick();

    // Made after the window (program entry) and handed in; not owned.
    void setImportDialog(TFormImport* dialog) { FormImport = dialog; }
    // The separator and quote of list files from now on (saved with the settings).
    void setFileFormat(QChar delimiter, QChar quote);

    // The file dialogs start reading the folder on a thread of their own: made once the lists are loaded.
    void createFileDialogs();
    // The file names for Open, Save as ... and Import (empty: cancelled); the hooks replace the
    // dialogs in tests. title: the command the open dialog chooses for ("Open", "Import").
    virtual QString chooseOpenFile(const QString& title = QStringLiteral("Open"));
    virtual QString chooseSaveFile();
    std::function<QString()> openFileHook;
    std::function<QString()> saveFileHook;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

private:
    TFormMain& m_w;
    // "Start import at line" as last accepted, kept with the options across starts.
    void keepImportFirstLine(int firstLine);

    TFormImport* FormImport = nullptr;
};
