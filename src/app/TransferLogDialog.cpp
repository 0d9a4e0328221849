#include "app/TransferLogDialog.h"

#include "storage/TransferLog.h"

#include <QBrush>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString entriesText(const TransferLogEntry& e)
{
    QStringList parts;
    for (size_t i = 0; i < e.entries.size(); ++i)
        if (e.entries[i] >= 0)
            parts.append(QStringLiteral("%1 %2").arg(TransferLog::listNames()[i]).arg(e.entries[i]));
    return parts.join(QStringLiteral(", "));
}

}  // namespace

TransferLogDialog::TransferLogDialog(QWidget* parent, const QString& stateFolder)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Transfer log"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const TransferLog log(stateFolder);
    lblPath = new QLabel(QDir::toNativeSeparators(log.path()), this);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TransferLogList1 = new QTreeWidget(this);
    TransferLogList1->setObjectName(QStringLiteral("TransferLogList1"));
    TransferLogList1->setRootIsDecorated(false);
    TransferLogList1->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Direction"), QStringLiteral("Device"), QStringLiteral("User name"),
            QStringLiteral("Result"), QStringLiteral("Reason"), QStringLiteral("Entries"), QStringLiteral("Duration")});
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    std::vector<TransferLogEntry> entries = log.entries();
    std::reverse(entries.begin(), entries.end());
    for (const TransferLogEntry& e : entries) {
        auto* item = new QTreeWidgetItem(TransferLogList1,
            {e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.direction, e.host, e.username, e.resultWord(),
                e.text, entriesText(e),
                QStringLiteral("%1 s").arg(static_cast<double>(e.durationMs) / 1000.0, 0, 'f', 1)});
        if (!e.ok) {
            item->setForeground(4, QBrush(Qt::red));
            item->setToolTip(5, e.reason);
        }
    }
    for (int c = 0; c < TransferLogList1->columnCount(); ++c)
        TransferLogList1->resizeColumnToContents(c);
    if (entries.empty())
        new QTreeWidgetItem(TransferLogList1, {QStringLiteral("No send or receive has been logged yet.")});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPath);
    layout->addWidget(TransferLogList1);
    layout->addLayout(buttons);
    resize(900, 400);
}
