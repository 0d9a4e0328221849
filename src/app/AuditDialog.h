#pragma once
// Transfer > "Compare with cameras…": one row per camera with its state (in step, differs,
// failed), the entries a send would add, remove and change per list, and the reason of a failure;
// "Send to the cameras that differ" hands them back to the window for an ordinary send.

#include "device/CameraAudit.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class AuditDialog : public QDialog
{
    Q_OBJECT
public:
    AuditDialog(QWidget* parent, const QStringList& hosts, const std::vector<CameraAuditResult>& results);

    // Indexes (into the hosts handed in) of the cameras that differ.
    const std::vector<int>& differing() const { return m_differing; }
    // "Send to the cameras that differ" was pressed.
    bool sendRequested() const { return m_sendRequested; }
    // The text of a list's cell: "+1 -0 ~2", "same" or "order" (same entries, other order).
    static QString countsCell(const ListDifference& difference);

    QLabel* lblSummary = nullptr;
    QTreeWidget* AuditList1 = nullptr;
    QPushButton* btnSendDiffering = nullptr;
    QPushButton* btnClose = nullptr;

private:
    std::vector<int> m_differing;
    bool m_sendRequested = false;
};
