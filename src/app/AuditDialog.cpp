/*
 * Builds the audit table by walking hosts and results side by side. It writes one row per camera
 * with its state and either per-list counts or a failure reason, and tallies the cameras in step,
 * differing and failed for the summary line. Indexes of differing cameras go into m_differing,
 * which also decides whether the send button is enabled. The send button sets m_sendRequested and
 * accepts, while Close rejects; the caller reads differing() and sendRequested() after exec.
 */
#include "app/AuditDialog.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Values follow the header labels' order; the list columns must stay consecutive from ColWiegand
// because the count cells are written at ColWiegand + page.
enum Column { ColDevice, ColState, ColWiegand, ColWhite, ColBlack, ColIgnore, ColReason };

}  // namespace

QString AuditDialog::countsCell(const ListDifference& d)
{
    // Checked before sameEntries: identical lists read "same", equal entries in another order read
    // "order", and anything else reads as counts such as "+2 -0 ~1" for two added and one changed.
    if (d.identical)
        return QStringLiteral("same");
    if (d.sameEntries())
        return QStringLiteral("order");
    return QStringLiteral("+%1 -%2 ~%3").arg(d.added).arg(d.removed).arg(d.changed);
}

AuditDialog::AuditDialog(QWidget* parent, const QStringList& hosts, const std::vector<CameraAuditResult>& results)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AuditDialog"));
    setWindowTitle(QStringLiteral("Compare with cameras"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    AuditList1 = new QTreeWidget(this);
    AuditList1->setObjectName(QStringLiteral("AuditList1"));
    AuditList1->setRootIsDecorated(false);
    AuditList1->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("State"), QStringLiteral("Wiegand"),
        QStringLiteral("White"), QStringLiteral("Black"), QStringLiteral("Ignore"), QStringLiteral("Reason")});
    int inStep = 0;
    int failed = 0;
    // Stops at the shorter of the two lists, so a result without a host name, or a host without a
    // result, gets no row.
    for (size_t i = 0; i < results.size() && i < static_cast<size_t>(hosts.size()); ++i) {
        const CameraAuditResult& r = results[i];
        auto* item = new QTreeWidgetItem(AuditList1);
        item->setText(ColDevice, hosts[static_cast<qsizetype>(i)]);
        switch (r.state) {
        case AuditState::InStep:
        // A repaired camera is shown and counted as in step.
        case AuditState::Repaired:
            item->setText(ColState, QStringLiteral("in step"));
            ++inStep;
            break;
        case AuditState::Differs:
            item->setText(ColState, QStringLiteral("differs"));
            m_differing.push_back(static_cast<int>(i));
            break;
        case AuditState::Failed:
            item->setText(ColState, QStringLiteral("failed"));
            item->setText(ColReason, r.report.failure.reasonText);
            item->setToolTip(ColReason, r.report.failure.detail());
            ++failed;
            break;
        }
        // A failed camera gets no count cells, only the reason text and its detail as a tooltip.
        if (r.state != AuditState::Failed)
            for (int p = 0; p < kDevicePageCount; ++p)
                item->setText(ColWiegand + p, countsCell(r.difference[static_cast<size_t>(p)]));
        if (r.state == AuditState::Differs || r.state == AuditState::Failed)
            item->setForeground(ColState, QBrush(Qt::red));
    }
    for (int c = 0; c < AuditList1->columnCount(); ++c)
        AuditList1->resizeColumnToContents(c);

    // With one differing camera the line reads "1 differs"; with 0 or 3 it reads "differ".
    lblSummary = new QLabel(QStringLiteral("%1 in step, %2 %3, %4 failed. Counts: +added -removed ~changed by a send.")
                                .arg(inStep)
                                .arg(m_differing.size())
                                .arg(m_differing.size() == 1 ? QStringLiteral("differs") : QStringLiteral("differ"))
                                .arg(failed),
        this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));

    btnSendDiffering = new QPushButton(QStringLiteral("Send to the cameras that differ"), this);
    btnSendDiffering->setObjectName(QStringLiteral("btnSendDiffering"));
    btnSendDiffering->setEnabled(!m_differing.empty());
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    // The flag is set before accept, so it is already true when exec returns to the caller.
    connect(btnSendDiffering, &QPushButton::clicked, this, [this] {
        m_sendRequested = true;
        accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSendDiffering);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(AuditList1);
    layout->addLayout(buttons);
    resize(800, 360);
}
