/*
 * Shows a tree of devices, each with one child row per device list giving the counts of added,
 * removed and changed entries and a state word; a device whose preview failed gets its failure
 * text and no children. Every row keeps its device index and page in column-0 data, which
 * updateButtons and showEntries read back to find the list. Show entries, or activating a row,
 * opens a read-only text box of that list's changes built by entryLines.
 */
#include "app/SendPreviewDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both roles sit in column 0 of every row: the device's index into m_previews and m_hosts, and the
// page, which is -1 on a device row and 0 to 3 on a list row.
constexpr int kDeviceRole = Qt::UserRole;
constexpr int kPageRole = Qt::UserRole + 1;

const char* const kListCaptions[kDevicePageCount] = {"Wiegand match list", "White list", "Black list", "Ignore list"};

// updateButtons compares a row's state text with "changes", so that word must stay as written here
// for Show entries to be enabled.
QString listState(const ListDifference& d)
{
    if (d.identical)
        return QStringLiteral("the same");
    if (d.sameEntries())
        return QStringLiteral("same entries, other order");
    return QStringLiteral("changes");
}

}  // namespace

SendPreviewDialog::SendPreviewDialog(QWidget* parent, const QStringList& hosts, std::vector<DevicePreview> previews)
    : QDialog(parent)
    , m_hosts(hosts)
    , m_previews(std::move(previews))
{
    setObjectName(QStringLiteral("SendPreviewDialog"));
    setWindowTitle(QStringLiteral("Preview send"));
    auto* layout = new QVBoxLayout(this);
    auto* note
        = new QLabel(QStringLiteral("What \"Send all\" would change on each device. Nothing has been sent."), this);
    layout->addWidget(note);

    PreviewList1 = new QTreeWidget(this);
    PreviewList1->setObjectName(QStringLiteral("PreviewList1"));
    PreviewList1->setHeaderLabels({QStringLiteral("Device / list"), QStringLiteral("Added"), QStringLiteral("Removed"),
        QStringLiteral("Changed"), QStringLiteral("State")});
    PreviewList1->setRootIsDecorated(true);
    for (size_t i = 0; i < m_previews.size(); ++i) {
        const DevicePreview& p = m_previews[i];
        auto* device = new QTreeWidgetItem(PreviewList1);
        // A preview past the end of hosts gets an empty caption.
        device->setText(0, i < static_cast<size_t>(m_hosts.size()) ? m_hosts[static_cast<qsizetype>(i)] : QString());
        device->setData(0, kDeviceRole, static_cast<int>(i));
        device->setData(0, kPageRole, -1);
        if (!p.ok) {
            device->setText(4, QStringLiteral("failed: ") + p.report.failure.detail());
            continue;
        }
        device->setText(4,
            IsIdentical(p.difference) ? QStringLiteral("holds the PC's lists already")
                                      : QStringLiteral("a send would change it"));
        for (int page = 0; page < kDevicePageCount; ++page) {
            const ListDifference& d = p.difference[static_cast<size_t>(page)];
            auto* list = new QTreeWidgetItem(device);
            list->setText(0, QLatin1String(kListCaptions[page]));
            list->setText(1, QString::number(d.added));
            list->setText(2, QString::number(d.removed));
            list->setText(3, QString::number(d.changed));
            list->setText(4, listState(d));
            list->setData(0, kDeviceRole, static_cast<int>(i));
            list->setData(0, kPageRole, page);
        }
        // Only devices a send would change start expanded.
        device->setExpanded(!IsIdentical(p.difference));
    }
    PreviewList1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(PreviewList1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    btnShowEntries = buttons->addButton(QStringLiteral("Show entries"), QDialogButtonBox::ActionRole);
    btnShowEntries->setObjectName(QStringLiteral("btnShowEntries"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnShowEntries, &QPushButton::clicked, this, &SendPreviewDialog::showEntries);
    connect(PreviewList1, &QTreeWidget::currentItemChanged, this, &SendPreviewDialog::updateButtons);
    connect(PreviewList1, &QTreeWidget::itemActivated, this, &SendPreviewDialog::showEntries);
    layout->addWidget(buttons);
    resize(640, 420);
    updateButtons();
}

QStringList SendPreviewDialog::entryLines(int device, int page) const
{
    QStringList lines;
    // An index out of range for either argument gives no lines.
    if (device < 0 || static_cast<size_t>(device) >= m_previews.size() || page < 0 || page >= kDevicePageCount)
        return lines;
    const QChar sep = QLatin1Char(DeviceListSeparators[static_cast<size_t>(page)]);
    // The separator and second part are added only when the second part is not empty: if the
    // page's separator is ';', plate AB1 with after "x" gives "+ AB1;x", and with an empty after
    // gives "+ AB1".
    const auto line
        = [&](const QString& plate, const QString& second) { return second.isEmpty() ? plate : plate + sep + second; };
    for (const ListChange& c : m_previews[static_cast<size_t>(device)].difference[static_cast<size_t>(page)].changes) {
        switch (c.kind) {
        case ListChange::Kind::Added: lines.append(QStringLiteral("+ ") + line(c.plate, c.after)); break;
        case ListChange::Kind::Removed: lines.append(QStringLiteral("- ") + line(c.plate, c.before)); break;
        case ListChange::Kind::Changed:
            lines.append(
                QStringLiteral("~ ") + line(c.plate, c.before) + QStringLiteral(" -> ") + line(c.plate, c.after));
            break;
        }
    }
    return lines;
}

void SendPreviewDialog::updateButtons()
{
    const QTreeWidgetItem* item = PreviewList1->currentItem();
    const bool list = item && item->data(0, kPageRole).toInt() >= 0;
    // Only a list row whose state is "changes" can be opened with the button; device rows and
    // lists with the same entries cannot.
    btnShowEntries->setEnabled(list && item->text(4) == QLatin1String("changes"));
}

void SendPreviewDialog::showEntries()
{
    const QTreeWidgetItem* item = PreviewList1->currentItem();
    // Activation reaches here without the state check of updateButtons, so any list row opens;
    // device rows are ignored.
    if (!item || item->data(0, kPageRole).toInt() < 0)
        return;
    const int device = item->data(0, kDeviceRole).toInt();
    const int page = item->data(0, kPageRole).toInt();
    // The box lives on the stack and exec blocks until it is closed; its children go with it.
    QDialog box(this);
    // QStringList::value gives an empty host for an index out of range.
    box.setWindowTitle(QStringLiteral("%1 - %2").arg(m_hosts.value(device), QLatin1String(kListCaptions[page])));
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QPlainTextEdit(&box);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(entryLines(device, page).join(u'\n'));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    box.resize(520, 400);
    box.exec();
}
