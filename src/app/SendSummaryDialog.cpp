/*
 * Builds the summary after a send to all devices: a bold headline counting failures, a list with
 * one row per failed device and its reason, a line with the successes and the devices left untried
 * by a cancel, and three buttons. Each button records its Choice and accepts, so the caller reads
 * choice() after exec. The size starts at 720 by 420 and is bounded by the screen.
 */
#include "app/SendSummaryDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Singular only for exactly one: 0 and 2 both give "cameras".
QString cameras(int n)
{
    return n == 1 ? QStringLiteral("camera") : QStringLiteral("cameras");
}

}  // namespace

QString SendSummaryDialog::headline(const SendAllResult& result)
{
    // The noun follows the total, not the failures: 2 failed of 31 devices gives "2 of 31 cameras
    // failed", and 1 of 1 gives "1 of 1 camera failed".
    const int all = static_cast<int>(result.devices.size());
    const auto failed = static_cast<int>(std::count_if(result.devices.begin(), result.devices.end(),
        [](const DeviceOutcome& d) { return d.state == DeviceOutcome::State::Failed; }));
    return QStringLiteral("%1 of %2 %3 failed").arg(failed).arg(all).arg(cameras(all));
}

SendSummaryDialog::SendSummaryDialog(QWidget* parent, const SendAllResult& result)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SendSummaryDialog"));
    setWindowTitle(QStringLiteral("Send all (from PC to device)"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblHeadline = new QLabel(headline(result), this);
    lblHeadline->setObjectName(QStringLiteral("lblHeadline"));
    QFont bold = lblHeadline->font();
    bold.setBold(true);
    lblHeadline->setFont(bold);

    FailedList = new QTreeWidget(this);
    FailedList->setObjectName(QStringLiteral("FailedList"));
    FailedList->setColumnCount(2);
    FailedList->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Reason")});
    FailedList->setRootIsDecorated(false);
    FailedList->setUniformRowHeights(true);
    FailedList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FailedList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FailedList->header()->setStretchLastSection(true);
    int succeeded = 0;
    QStringList notTried;
    for (const DeviceOutcome& d : result.devices) {
        switch (d.state) {
        case DeviceOutcome::State::Failed: {
            // The reason as the report words it; the whole text also in the tooltip, for long ones.
            const QString reason = d.report.failure.failed() ? d.report.failure.detail() : QStringLiteral("failed");
            auto* item = new QTreeWidgetItem(FailedList, {d.host, reason});
            item->setToolTip(1, reason);
            break;
        }
        case DeviceOutcome::State::Succeeded: ++succeeded; break;
        case DeviceOutcome::State::NotTried: notTried.append(d.host); break;
        }
    }

    // With 3 succeeded and a cancel that left 2 untried, the line reads "All lists successfully
    // sent to 3 cameras. Cancelled, not sent to 2 cameras."; with neither part it is hidden.
    QStringList others;
    if (succeeded > 0)
        others.append(QStringLiteral("All lists successfully sent to %1 %2.").arg(succeeded).arg(cameras(succeeded)));
    if (result.cancelled) {
        others.append(notTried.isEmpty() ? QStringLiteral("Cancelled.")
                                         : QStringLiteral("Cancelled, not sent to %1 %2.")
                                               .arg(notTried.size())
                                               .arg(cameras(static_cast<int>(notTried.size()))));
    }
    lblOthers = new QLabel(others.join(u' '), this);
    lblOthers->setObjectName(QStringLiteral("lblOthers"));
    lblOthers->setWordWrap(true);
    lblOthers->setVisible(!others.isEmpty());

    btnSelectFailed = new QPushButton(QStringLiteral("Select failed devices"), this);
    btnSelectFailed->setObjectName(QStringLiteral("btnSelectFailed"));
    btnRetryFailed = new QPushButton(QStringLiteral("Retry failed"), this);
    btnRetryFailed->setObjectName(QStringLiteral("btnRetryFailed"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    // Esc and the close box reject without calling choose, so m_choice keeps its Close default.
    connect(btnSelectFailed, &QPushButton::clicked, this, [this] { choose(Choice::SelectFailed); });
    connect(btnRetryFailed, &QPushButton::clicked, this, [this] { choose(Choice::RetryFailed); });
    connect(btnClose, &QPushButton::clicked, this, [this] { choose(Choice::Close); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectFailed);
    buttons->addWidget(btnRetryFailed);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeadline);
    layout->addWidget(FailedList, 1);
    layout->addWidget(lblOthers);
    layout->addLayout(buttons);

    // Wide enough for a reason, tall enough for a dozen rows; never larger than the screen, where
    // the list scrolls instead.
    QSize size(720, 420);
    // Without a parent the primary screen is used; with no screen at all the dialog keeps 720 by
    // 420 and no maximum.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Nine tenths of the free area: on 640 by 480 the room is 576 by 432, so the dialog opens
        // at 576 by 420.
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        setMaximumSize(room);
        size = size.boundedTo(room);
    }
    resize(size);
}

void SendSummaryDialog::choose(Choice choice)
{
    m_choice = choice;
    accept();
}
