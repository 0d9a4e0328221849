#pragma once
// The change history in the window: Help > "Change history" (every record, with a filter box
// for plate, user and command, a date range and export to CSV) and an entry's "History…" (that
// plate's records across the four lists). Newest first.

#include "storage/ChangeJournal.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The records as table rows, filtered in one pass per change of the filter.
class ChangeHistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, User, Host, List, Change, Plate, Before, After, Command, ColumnCount };

    explicit ChangeHistoryModel(std::vector<JournalRecord> records, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // text: part of the plate, user or command (letter case ignored); days inclusive.
    void setFilter(const QString& text, std::optional<QDate> since, std::optional<QDate> until);
    QString cell(int row, int column) const;
    // The rows shown, as CSV with a heading line (fields quoted where they need it).
    QByteArray csv() const;

private:
    std::vector<JournalRecord> m_records;  // newest first
    std::vector<int> m_shown;
};

class ChangeHistoryDialog : public QDialog
{
    Q_OBJECT
public:
    // plate empty: every record, with the filters; otherwise that plate's records.
    ChangeHistoryDialog(QWidget* parent, const QString& stateFolder, const QString& plate = {});

    ChangeHistoryModel* model() const { return m_model; }
    // Writes the rows shown as CSV; false with the reason when the file cannot be written.
    bool exportCsv(const QString& path, QString* error);
    // Where Export asks for a file; tests answer instead of a file dialog.
    std::function<QString()> exportFileHook;

    QLineEdit* edtFilter = nullptr;
    QCheckBox* chkSince = nullptr;
    QDateEdit* dteSince = nullptr;
    QCheckBox* chkUntil = nullptr;
    QDateEdit* dteUntil = nullptr;
    QTableView* HistoryList1 = nullptr;
    // Damaged lines skipped, or why an export failed.
    QLabel* lblNotice = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void applyFilter();
    void btnExportClick();

    ChangeHistoryModel* m_model = nullptr;
};
