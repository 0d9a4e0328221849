#pragma once
// The import dialog: shows the lines of a delimited text file and a preview of how they
// split into plate and second column, and lets the user choose the first line, the field
// separator and the quote character, and which columns give the plate and the second cell
// (an export carries more than two). Driven by ExecuteImport.

#include "storage/ImportColumns.h"
#include "storage/ImportReader.h"

#include <QByteArray>
#include <QChar>
#include <QDialog>
#include <QString>

#include <functional>

class ImportLineModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The import dialog's controls by name, made by TFormImport (the form designer's way of holding them).
struct ImportDialogControls {
    QWidget* PanelTop = nullptr;
    QLabel* lblRow1 = nullptr;
    QSpinBox* EditRow1 = nullptr;
    QLabel* lblDelim = nullptr;
    QComboBox* EditDelim = nullptr;
    QLabel* lblQuote = nullptr;
    QComboBox* EditQuote = nullptr;
    QCheckBox* chkBlanks = nullptr;
    QLabel* lblPlateColumn = nullptr;
    QSpinBox* EditPlateColumn = nullptr;
    QLabel* lblSecondColumn = nullptr;
    QSpinBox* EditSecondColumn = nullptr;
    QLabel* lblColumnsNote = nullptr;
    QLabel* lblEncoding = nullptr;
    QComboBox* EditEncoding = nullptr;
    QLabel* lblSkipLegend = nullptr;
    QLabel* PanelTitle = nullptr;
    QWidget* PanelMain = nullptr;
    QListView* LB1 = nullptr;
    QTableWidget* SG1 = nullptr;
    QWidget* PanelBottom = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

class TFormImport : public QDialog, public ImportDialogControls
{
    Q_OBJECT
public:
    explicit TFormImport(QWidget* parent = nullptr);
    ~TFormImport() override;

    // Heading of grid column 2: "wiegand id-number" for the Wiegand match list, else "validity".
    void SetSecondColumnHeading(bool wiegandList);

    // The columns chosen: 1 and 2 read the file as a list file (with "Blanks separate fields");
    // any other choice picks the cells by column, blanks staying inside fields.
    ImportColumns Columns() const;
    void SetColumns(const ImportColumns& columns);

    // Text of grid cell (column, row); row 0 is the heading row, rows 1 to 30 the preview.
    QString Cell(int column, int row) const;
    int LineCount() const;
    // Whether blanks split unquoted fields ("Blanks separate fields", checked by default).
    bool BlanksSeparateFields() const;
    // The encoding chosen: Automatic reads a file that is valid UTF-8 as UTF-8, any other as
    // Windows-1252 (a byte-order mark decides before either). Kept from one import to the next.
    TextEncoding Encoding() const;
    void SetEncoding(TextEncoding encoding);
    // Why preview row `row` (1 to 30, as Cell counts) will be skipped; empty when it is taken or
    // shows no line.
    QString SkipNote(int row) const;

    // Shows the dialog modally and gives its result; tests replace it to act as the user.
    std::function<int(TFormImport&)> execHook;

public slots:
    void DoUpdateGrid();
    void LB1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend bool ExecuteImport(
        TFormImport& form, const QString& fileName, int& firstLine, QChar& delimiter, QChar& quote, QString* error);

    void BuildLayout();
    void FormCreate();
    void FormResize();
    void UpdateGrid();
    void UpdateColumnChoice();
    // The file's lines again, decoded by the encoding chosen.
    void DecodeLines();
    void SetGridColumnCount(int count);
    // The separator and quote the preview uses: the selected items, or while none is
    // selected, the characters the dialog was opened with.
    QChar PreviewDelimiter() const;
    QChar PreviewQuote() const;

    ImportLineModel* FLines = nullptr;
    QByteArray FBytes;  // the file as read, decoded again when the encoding changes
    QChar FOpenDelimiter = u';';
    QChar FOpenQuote = u'"';
    bool FWiegand = true;
};

// Fills the dialog from the file and shows it. firstLine, delimiter and quote are read when
// it opens and written back only on OK; returns true on OK. A file that cannot be read is
// not shown: false, with the reason in *error (when given).
bool ExecuteImport(TFormImport& form, const QString& fileName, int& firstLine, QChar& delimiter, QChar& quote,
    QString* error = nullptr);
