/*
 * Builds a read-only view of the transfer log in the state folder: each logged entry becomes one
 * tree row, with the last entry in the log on top and its date kept on column 0 for filtering. The
 * result list and the date range are filled from those entries. After that, each change of the
 * device text, result or dates runs applyFilter, which only hides or shows rows. Export writes the
 * rows not hidden. The single "nothing logged" line carries no date, so the filter and the export
 * both skip it.
 */
#include "app/TransferLogDialog.h"

#include "storage/TransferLog.h"

#include <QBrush>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Index of "Reason" in the header labels set in the constructor; it must stay in step with their
// order, as fitColumns and the tooltip use it.
constexpr int kReasonColumn = 5;
// The item's own data: the row's date, to filter on.
constexpr int kDateRole = Qt::UserRole;

// Joins the per-list counts, skipping any that are negative, with the name at the same index in
// TransferLog::listNames(), which must hold at least as many names as there are counts. Example:
// counts {12, -1, 3} give "<name 0> 12, <name 2> 3".
QString entriesText(const TransferLogEntry& e)
{
    QStringList parts;
    for (size_t i = 0; i < e.entries.size(); ++i)
        if (e.entries[i] >= 0)
            parts.append(QStringLiteral("%1 %2").arg(TransferLog::listNames()[i]).arg(e.entries[i]));
    return parts.join(QStringLiteral(", "));
}

// Quotes a field only when it holds a comma, quote or line break, doubling inner quotes. Example:
// a"b,c becomes "a""b,c".
QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + quoted + u'"';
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

    EditHostFilter = new QLineEdit(this);
    EditHostFilter->setObjectName(QStringLiteral("EditHostFilter"));
    EditHostFilter->setPlaceholderText(QStringLiteral("Device"));
    EditHostFilter->setClearButtonEnabled(true);
    cmbResult = new QComboBox(this);
    cmbResult->setObjectName(QStringLiteral("cmbResult"));
    EditDateFrom = new QDateEdit(this);
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    EditDateTo = new QDateEdit(this);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    for (QDateEdit* edit : {EditDateFrom, EditDateTo}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }

    TransferLogList1 = new QTreeWidget(this);
    TransferLogList1->setObjectName(QStringLiteral("TransferLogList1"));
    TransferLogList1->setRootIsDecorated(false);
    TransferLogList1->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Direction"), QStringLiteral("Device"), QStringLiteral("User name"),
            QStringLiteral("Result"), QStringLiteral("Reason"), QStringLiteral("Entries"), QStringLiteral("Duration")});
    TransferLogList1->setTextElideMode(Qt::ElideRight);
    btnExport = new QPushButton(QStringLiteral("Export CSV..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    connect(btnExport, &QPushButton::clicked, this, &TransferLogDialog::btnExportClick);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Reversed so the entry logged last becomes the first row.
    std::vector<TransferLogEntry> entries = log.entries();
    std::reverse(entries.begin(), entries.end());
    QStringList results;
    QDate first;
    QDate last;
    for (const TransferLogEntry& e : entries) {
        auto* item = new QTreeWidgetItem(TransferLogList1,
            {e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.direction, e.host, e.username, e.resultWord(),
                e.text, entriesText(e),
                QStringLiteral("%1 s").arg(static_cast<double>(e.durationMs) / 1000.0, 0, 'f', 1)});
        // The date decides filtering. Its absence marks the placeholder row for applyFilter and
        // exportCsv.
        item->setData(0, kDateRole, e.time.date());
        // A long reason is cut to the room there is; the whole of it is in the tooltip.
        item->setToolTip(kReasonColumn, e.ok ? e.text : e.reason + QLatin1String(": ") + e.text);
        if (!e.ok)
            item->setForeground(4, QBrush(Qt::red));
        // Each result word appears once. After sorting they follow "All results" at index 0, which
        // applyFilter reads as "no filter".
        if (!results.contains(e.resultWord()))
            results.append(e.resultWord());
        const QDate day = e.time.date();
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    results.sort();
    cmbResult->addItem(QStringLiteral("All results"));
    cmbResult->addItems(results);
    const QDate today = QDate::currentDate();
    // The range starts on the earliest logged day and ends on today or a later logged day, so at
    // first no row is hidden. With an empty log both ends are today.
    EditDateFrom->setDate(first.isValid() ? first : today);
    EditDateTo->setDate(last.isValid() ? std::max(last, today) : today);
    // Has no date data, so no filter or export ever touches it.
    if (entries.empty())
        new QTreeWidgetItem(TransferLogList1, {QStringLiteral("No send or receive has been logged yet.")});

    // Connected only after the dates are set above, so filling the controls runs no filtering.
    connect(EditHostFilter, &QLineEdit::textChanged, this, &TransferLogDialog::applyFilter);
    connect(cmbResult, &QComboBox::currentIndexChanged, this, &TransferLogDialog::applyFilter);
    connect(EditDateFrom, &QDateEdit::dateChanged, this, &TransferLogDialog::applyFilter);
    connect(EditDateTo, &QDateEdit::dateChanged, this, &TransferLogDialog::applyFilter);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Device:"), this));
    filters->addWidget(EditHostFilter, 1);
    filters->addWidget(new QLabel(QStringLiteral("Result:"), this));
    filters->addWidget(cmbResult);
    filters->addWidget(new QLabel(QStringLiteral("From:"), this));
    filters->addWidget(EditDateFrom);
    filters->addWidget(new QLabel(QStringLiteral("To:"), this));
    filters->addWidget(EditDateTo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnExport);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPath);
    layout->addLayout(filters);
    layout->addWidget(TransferLogList1);
    layout->addLayout(buttons);
    // Last, because fitColumns reads the margins of the layout set just above.
    fitColumns();
}

void TransferLogDialog::fitColumns()
{
    QHeaderView* header = TransferLogList1->header();
    header->setStretchLastSection(false);
    // The sum of every column sized to its contents, the reason column at its full length
    // included, since it is measured before it is set to stretch.
    int wanted = 0;
    for (int c = 0; c < TransferLogList1->columnCount(); ++c) {
        TransferLogList1->resizeColumnToContents(c);
        wanted += header->sectionSize(c);
    }
    // The reason takes the room the others leave (cut, with its tooltip), so no column is pushed
    // out of sight however long a reason is.
    header->setMinimumSectionSize(40);
    // From here the reason column takes whatever width the others leave, down to 40 pixels, and is
    // cut with its tooltip holding the rest.
    header->setSectionResizeMode(kReasonColumn, QHeaderView::Stretch);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - 20 : 1200;
    const int frame = 2 * TransferLogList1->frameWidth() + TransferLogList1->verticalScrollBar()->sizeHint().width()
        + layout()->contentsMargins().left() + layout()->contentsMargins().right() + 8;
    // Width clamped between 600 and the screen room, or 600 if the screen is smaller. Example:
    // wanted 1500, frame 50, room 1260 gives 1260. Without a screen, room is 1200. Height is
    // always 450.
    resize(std::clamp(wanted + frame, 600, std::max(600, room)), 450);
}

void TransferLogDialog::applyFilter()
{
    const QString host = EditHostFilter->text().trimmed();
    // Index 0 is "All results"; an empty string means any result.
    const QString result = cmbResult->currentIndex() > 0 ? cmbResult->currentText() : QString();
    const QDate from = EditDateFrom->date();
    const QDate to = EditDateTo->date();
    for (int i = 0; i < TransferLogList1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = TransferLogList1->topLevelItem(i);
        const QDate day = item->data(0, kDateRole).toDate();
        if (!day.isValid())
            continue;  // the "nothing logged" line
        // Device text matches anywhere in column 2, ignoring case; the result must equal column 4
        // exactly. Both dates are inclusive, so a From later than To hides every row.
        const bool shown = (host.isEmpty() || item->text(2).contains(host, Qt::CaseInsensitive))
            && (result.isEmpty() || item->text(4) == result) && day >= from && day <= to;
        item->setHidden(!shown);
    }
}

bool TransferLogDialog::exportCsv(const QString& path, QString* error) const
{
    QStringList lines;
    QStringList header;
    // Header from the tree's own labels, so it lines up with the row fields.
    for (int c = 0; c < TransferLogList1->columnCount(); ++c)
        header.append(csvField(TransferLogList1->headerItem()->text(c)));
    lines.append(header.join(u','));
    for (int i = 0; i < TransferLogList1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = TransferLogList1->topLevelItem(i);
        // Hidden rows and the placeholder are left out: the file holds what the filter shows.
        if (item->isHidden() || !item->data(0, kDateRole).toDate().isValid())
            continue;
        QStringList fields;
        for (int c = 0; c < TransferLogList1->columnCount(); ++c)
            fields.append(csvField(item->text(c)));
        lines.append(fields.join(u','));
    }
    // Byte-order mark first. Every line, the last included, ends in CR LF.
    const QByteArray bytes
        = QByteArray("\xEF\xBB\xBF") + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    QSaveFile file(path);
    // A short write counts as failure. Until commit succeeds, an existing file at path keeps its
    // old content, and the save file's error text goes to the caller.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

void TransferLogDialog::btnExportClick()
{
    // A test path skips the file dialog. An empty path afterwards means the user cancelled, and
    // nothing is written.
    QString path = exportPathForTest;
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), QStringLiteral("transfer-log.csv"),
            QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error))
        QMessageBox::critical(this, windowTitle(),
            QStringLiteral("%1 could not be saved: %2").arg(QDir::toNativeSeparators(path), error));
}
