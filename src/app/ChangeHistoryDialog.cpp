/*
 * Shows change-journal records in a table, with filtering and CSV export. The constructor reads
 * the journal, for one plate or for all, and hands the records to ChangeHistoryModel, which sorts
 * them newest first and keeps m_shown as indices into them. setFilter rebuilds those indices, and
 * cell turns a shown row into text; data and csv both use cell, so an export holds exactly the
 * rows and texts on screen. Each filter widget re-runs the filter on every change. lblNotice
 * reports damaged journal lines, or replaces that text with the reason an export failed.
 */
#include "app/ChangeHistoryDialog.h"

#include "lists/EntryRules.h"
#include "lists/LocalClock.h"
#include "storage/TextFile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An empty validity reads "always", as the lists show it; a period is shown whole, since which
// period an entry had is what the history is asked.
QString shownSecond(const JournalRecord& r, const std::optional<QString>& text)
{
    // An absent value gives an empty cell.
    if (!text)
        return {};
    // Only an empty text from a list other than wiegand goes through ValidityText; wiegand values
    // and every non-empty text are shown unchanged.
    return r.list == QLatin1String("wiegand") || !text->isEmpty() ? *text : EntryRules::ValidityText(*text);
}

QByteArray csvField(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Only fields holding a comma, quote, CR or LF are quoted, with inner quotes doubled: say
    // "hi", ok becomes "say ""hi"", ok". All other fields pass through as plain UTF-8.
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

}  // namespace

ChangeHistoryModel::ChangeHistoryModel(std::vector<JournalRecord> records, QObject* parent)
    : QAbstractTableModel(parent)
    , m_records(std::move(records))
{
    // Oldest first from the journal; newest first here (records of one time keep their order).
    std::reverse(m_records.begin(), m_records.end());
    std::stable_sort(m_records.begin(), m_records.end(),
        [](const JournalRecord& a, const JournalRecord& b) { return a.time > b.time; });
    // An empty filter with no dates shows every record.
    setFilter({}, std::nullopt, std::nullopt);
}

int ChangeHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ChangeHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ChangeHistoryModel::cell(int row, int column) const
{
    // A row outside the shown rows gives an empty text rather than failing.
    if (row < 0 || row >= int(m_shown.size()))
        return {};
    // Shown rows are positions in m_shown, which holds indices into m_records.
    const JournalRecord& r = m_records[size_t(m_shown[size_t(row)])];
    switch (column) {
    // Times are shown in local time, the same clock setFilter compares dates against.
    case Time: return LocalTimeOf(r.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case User: return r.user;
    case Host: return r.host;
    case List: return r.list;
    case Change: return r.change();
    // Send records reuse the Plate, Before and After columns for the camera, the entry count and
    // the digest.
    case Plate: return r.isSend() ? r.camera : r.plate;
    case Before: return r.isSend() ? QStringLiteral("%1 entries").arg(r.entries) : shownSecond(r, r.before);
    case After: return r.isSend() ? QStringLiteral("sha256:") + r.digest : shownSecond(r, r.after);
    case Command: return r.command;
    default: return {};
    }
}

QVariant ChangeHistoryModel::data(const QModelIndex& index, int role) const
{
    // The tooltip gives the same text, so a cell cut short by its column can still be read in
    // full.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return cell(index.row(), index.column());
}

QVariant ChangeHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The names follow the order of the Column enum; csv takes its heading line from here.
    static const char* const names[ColumnCount]
        = {"Time", "User", "PC", "List", "Change", "Plate / camera", "Before", "After", "Command"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

void ChangeHistoryModel::setFilter(const QString& text, std::optional<QDate> since, std::optional<QDate> until)
{
    // The model is reset because the whole row set is replaced at once.
    beginResetModel();
    m_shown.clear();
    const QString needle = text.trimmed();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const JournalRecord& r = m_records[i];
        const QDate day = LocalTimeOf(r.time).date();
        // Both bounds are inclusive local dates: since and until on the same day keep just that
        // day's records.
        if ((since && day < *since) || (until && day > *until))
            continue;
        // The text is matched case-insensitively against the plate, user, command and camera; a
        // record matching any of them is kept.
        if (!needle.isEmpty() && !r.plate.contains(needle, Qt::CaseInsensitive)
            && !r.user.contains(needle, Qt::CaseInsensitive) && !r.command.contains(needle, Qt::CaseInsensitive)
            && !r.camera.contains(needle, Qt::CaseInsensitive))
            continue;
        m_shown.push_back(int(i));
    }
    endResetModel();
}

QByteArray ChangeHistoryModel::csv() const
{
    QByteArray out;
    for (int c = 0; c < ColumnCount; ++c) {
        out += csvField(headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        out += c + 1 < ColumnCount ? ',' : '\n';
    }
    // Rows come from rowCount and cell, so only filtered rows are written, in the order shown.
    for (int row = 0; row < rowCount(); ++row) {
        for (int c = 0; c < ColumnCount; ++c) {
            out += csvField(cell(row, c));
            out += c + 1 < ColumnCount ? ',' : '\n';
        }
    }
    return out;
}

ChangeHistoryDialog::ChangeHistoryDialog(QWidget* parent, const QString& stateFolder, const QString& plate)
    : QDialog(parent)
{
    setWindowTitle(plate.isEmpty() ? QStringLiteral("Change history") : QStringLiteral("History of %1").arg(plate));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    JournalQuery query;
    query.plate = plate;
    // read.records moves into the model; read.damaged stays in use for the notice below.
    JournalRead read = ChangeJournal(stateFolder).read(query);
    m_model = new ChangeHistoryModel(std::move(read.records), this);

    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setPlaceholderText(QStringLiteral("Plate, user or command"));
    edtFilter->setClearButtonEnabled(true);
    const QDate today = LocalNow().date();
    chkSince = new QCheckBox(QStringLiteral("From"), this);
    chkSince->setObjectName(QStringLiteral("chkSince"));
    // The month-back default applies only once chkSince is ticked.
    dteSince = new QDateEdit(today.addMonths(-1), this);
    dteSince->setObjectName(QStringLiteral("dteSince"));
    chkUntil = new QCheckBox(QStringLiteral("To"), this);
    chkUntil->setObjectName(QStringLiteral("chkUntil"));
    dteUntil = new QDateEdit(today, this);
    dteUntil->setObjectName(QStringLiteral("dteUntil"));
    for (QDateEdit* edit : {dteSince, dteUntil}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }

    HistoryList1 = new QTableView(this);
    HistoryList1->setObjectName(QStringLiteral("HistoryList1"));
    HistoryList1->setModel(m_model);
    HistoryList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    HistoryList1->verticalHeader()->hide();
    HistoryList1->horizontalHeader()->setStretchLastSection(true);
    // Columns are sized once, to the rows present at construction.
    HistoryList1->resizeColumnsToContents();

    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    // The count picks the singular or plural: 1 reads "1 damaged line", 3 reads "3 damaged lines".
    lblNotice->setText(read.damaged > 0 ? QStringLiteral("%1 damaged %2 of the history skipped")
                                              .arg(read.damaged)
                                              .arg(read.damaged == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                                        : QString());
    lblNotice->setVisible(read.damaged > 0);
    btnExport = new QPushButton(QStringLiteral("Export CSV..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* filters = new QHBoxLayout;
    filters->addWidget(edtFilter, 1);
    filters->addWidget(chkSince);
    filters->addWidget(dteSince);
    filters->addWidget(chkUntil);
    filters->addWidget(dteUntil);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblNotice);
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(HistoryList1);
    layout->addLayout(buttons);
    // A plate's own history needs no filter: it is short.
    for (QWidget* w : {static_cast<QWidget*>(edtFilter), static_cast<QWidget*>(chkSince),
             static_cast<QWidget*>(dteSince), static_cast<QWidget*>(chkUntil), static_cast<QWidget*>(dteUntil)})
        w->setVisible(plate.isEmpty());

    // Date changes also re-run the filter while their box is unticked; applyFilter then ignores
    // those dates.
    connect(edtFilter, &QLineEdit::textChanged, this, &ChangeHistoryDialog::applyFilter);
    connect(chkSince, &QCheckBox::toggled, this, &ChangeHistoryDialog::applyFilter);
    connect(chkUntil, &QCheckBox::toggled, this, &ChangeHistoryDialog::applyFilter);
    connect(dteSince, &QDateEdit::dateChanged, this, &ChangeHistoryDialog::applyFilter);
    connect(dteUntil, &QDateEdit::dateChanged, this, &ChangeHistoryDialog::applyFilter);
    connect(btnExport, &QPushButton::clicked, this, &ChangeHistoryDialog::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(1000, 450);
}

void ChangeHistoryDialog::applyFilter()
{
    // An unticked box leaves that side of the range open.
    m_model->setFilter(edtFilter->text(), chkSince->isChecked() ? std::optional(dteSince->date()) : std::nullopt,
        chkUntil->isChecked() ? std::optional(dteUntil->date()) : std::nullopt);
}

bool ChangeHistoryDialog::exportCsv(const QString& path, QString* error)
{
    // Plates are personal data: the export is the owner's alone, as the history is.
    return WriteFileAtomic(path, m_model->csv(), error, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void ChangeHistoryDialog::btnExportClick()
{
    const QString path = exportFileHook ? exportFileHook()
                                        : QFileDialog::getSaveFileName(this, QStringLiteral("Export change history"),
                                            QString(), QStringLiteral("CSV files (*.csv)"));
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error)) {
        // The failure overwrites any damaged-lines notice and shows the label even if it was
        // hidden.
        lblNotice->setText(error);
        lblNotice->setVisible(true);
    }
}
