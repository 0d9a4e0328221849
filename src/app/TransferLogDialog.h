#pragma once
// Help > "Transfer log": every send and receive, one row per device, newest first; filtered by
// device, result and date, and exported as CSV (the rows shown).

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TransferLogDialog : public QDialog
{
    Q_OBJECT
public:
    // stateFolder: where transfer.log lives.
    TransferLogDialog(QWidget* parent, const QString& stateFolder);

    // The rows shown now as CSV (a header line, then one line per row, CR LF, UTF-8 with a
    // byte-order mark so spreadsheet programs read it as such), written atomically.
    bool exportCsv(const QString& path, QString* error = nullptr) const;
    // For tests: where "Export CSV..." writes instead of asking.
    QString exportPathForTest;

    QLabel* lblPath = nullptr;
    QLineEdit* EditHostFilter = nullptr;
    QComboBox* cmbResult = nullptr;
    QDateEdit* EditDateFrom = nullptr;
    QDateEdit* EditDateTo = nullptr;
    QTreeWidget* TransferLogList1 = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;

private:
    // Shows the rows that match the host text, the result and the dates.
    void applyFilter();
    void btnExportClick();
    // Wide enough for every column, within the screen; the reason column takes what is left.
    void fitColumns();
};
