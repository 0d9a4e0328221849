#pragma once
// Help > "Transfer log": every send and receive, one row per device, newest first.

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class TransferLogDialog : public QDialog
{
    Q_OBJECT
public:
    // stateFolder: where transfer.log lives.
    TransferLogDialog(QWidget* parent, const QString& stateFolder);

    QLabel* lblPath = nullptr;
    QTreeWidget* TransferLogList1 = nullptr;
    QPushButton* btnClose = nullptr;
};
