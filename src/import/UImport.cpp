/*
 * Builds the import dialog and keeps its preview in step with its controls. The top panel chooses
 * the first line, separator, quote, blank splitting, the plate and second columns and the
 * encoding. Below it, a list shows the decoded file lines and a disabled grid shows how they
 * split. Every control change runs UpdateGrid, which builds the preview rows, sizes the grid's
 * columns, colours the taken columns and marks the lines the line model will skip. ExecuteImport
 * loads the file's bytes once, decodes them into the model and runs the dialog; it writes back the
 * first line, delimiter and quote only on OK.
 */
#include "import/UImport.h"

#include "import/ImportLineModel.h"
#include "import/ImportPreview.h"
#include "storage/TextFile.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Headings of grid column 2 when the columns read the file as a list; UpdateGrid picks one by
// FWiegand.
const QString kHeadingWiegand = QStringLiteral("wiegand id-number");
const QString kHeadingValidity = QStringLiteral("validity");
constexpr int kGridRows = kImportPreviewRows + 1;  // heading row + preview rows
// Width in pixels of grid column 0, which holds each preview row's line number in the file.
constexpr int kFirstColumnWidth = 30;
constexpr int kRowHeight = 16;
// More columns than this are not shown: the grid must stay readable without scrolling.
constexpr int kMostShownColumns = 40;
// Cells of the columns the import takes.
const QColor kTakenColumn(255, 240, 190);
// Lines the import will skip: their number cell, and their text.
const QColor kSkippedRow(255, 160, 160);
const QColor kSkippedText(170, 0, 0);

// Sizes the font in pixels rather than points.
QFont pixelFont(const QString& family, int pixels)
{
    QFont f(family);
    f.setPixelSize(pixels);
    return f;
}

// Every label starts on the top row (y 4, 140 by 14); callers move or resize those that sit lower
// or need more width.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, 4, 140, 14);
    return l;
}

}  // namespace

// BuildLayout must run first: FormCreate sets widths and headings on the grid it creates.
TFormImport::TFormImport(QWidget* parent)
    : QDialog(parent)
{
    BuildLayout();
    FormCreate();
}

TFormImport::~TFormImport() = default;

// PanelTop's controls are placed by fixed geometry, and the panels are stacked by a vertical
// layout. LB1 and SG1 sit in PanelMain without a layout; FormResize places them.
void TFormImport::BuildLayout()
{
    setObjectName(QStringLiteral("FormImport"));
    setWindowTitle(QStringLiteral("Import"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    setSizeGripEnabled(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(0);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(142);
    lblRow1 = makeLabel(PanelTop, "lblRow1", QStringLiteral("Start import at line:"), 0);
    EditRow1 = new QSpinBox(PanelTop);
    EditRow1->setObjectName(QStringLiteral("EditRow1"));
    EditRow1->setRange(1, 999999);
    EditRow1->setValue(1);
    EditRow1->setGeometry(0, 20, 121, 22);
    lblDelim = makeLabel(PanelTop, "lblDelim", QStringLiteral("Field separator:"), 150);
    EditDelim = new QComboBox(PanelTop);
    EditDelim->setObjectName(QStringLiteral("EditDelim"));
    // The item index is what ImportChoices::DelimiterAt and DelimiterIndex translate to and from a
    // character.
    EditDelim->addItems(ImportChoices::DelimiterItems());
    EditDelim->setMaxVisibleItems(10);
    EditDelim->setGeometry(150, 20, 145, 22);
    lblQuote = makeLabel(PanelTop, "lblQuote", QStringLiteral("Quote character:"), 320);
    EditQuote = new QComboBox(PanelTop);
    EditQuote->setObjectName(QStringLiteral("EditQuote"));
    EditQuote->addItems(ImportChoices::QuoteItems());
    EditQuote->setGeometry(320, 20, 97, 22);
    // Off for files whose fields hold blanks ("LMN 456" as one plate); the separator and quotes
    // still split.
    chkBlanks = new QCheckBox(QStringLiteral("Blanks separate fields"), PanelTop);
    chkBlanks->setObjectName(QStringLiteral("chkBlanks"));
    chkBlanks->setChecked(true);
    chkBlanks->setGeometry(430, 22, chkBlanks->sizeHint().width(), 18);
    // An export carries more columns than a list file; these pick the two the entry takes.
    lblPlateColumn = makeLabel(PanelTop, "lblPlateColumn", QStringLiteral("Plate column:"), 0);
    lblPlateColumn->move(0, 50);
    EditPlateColumn = new QSpinBox(PanelTop);
    EditPlateColumn->setObjectName(QStringLiteral("EditPlateColumn"));
    EditPlateColumn->setRange(1, ImportColumns::kMaxColumn);
    EditPlateColumn->setValue(1);
    EditPlateColumn->setGeometry(0, 66, 121, 22);
    lblSecondColumn = makeLabel(PanelTop, "lblSecondColumn", QStringLiteral("Wiegand id-number column:"), 150);
    // Widened beyond makeLabel's 140 pixels to fit the Wiegand caption.
    lblSecondColumn->setGeometry(150, 50, 165, 14);
    EditSecondColumn = new QSpinBox(PanelTop);
    EditSecondColumn->setObjectName(QStringLiteral("EditSecondColumn"));
    EditSecondColumn->setRange(1, ImportColumns::kMaxColumn);
    EditSecondColumn->setValue(2);
    EditSecondColumn->setGeometry(150, 66, 121, 22);
    // Its text is set by UpdateGrid: empty, or why the chosen columns cannot work.
    lblColumnsNote = new QLabel(PanelTop);
    lblColumnsNote->setObjectName(QStringLiteral("lblColumnsNote"));
    lblColumnsNote->setGeometry(320, 68, 240, 18);
    // A file from another program may be UTF-8 without saying so; Automatic tells it from the bytes.
    lblEncoding = makeLabel(PanelTop, "lblEncoding", QStringLiteral("Encoding:"), 0);
    lblEncoding->move(0, 96);
    EditEncoding = new QComboBox(PanelTop);
    EditEncoding->setObjectName(QStringLiteral("EditEncoding"));
    // The item order must match TextEncoding's values: Encoding() casts the index to the enum and
    // SetEncoding casts back.
    EditEncoding->addItems(EncodingCaptions());
    EditEncoding->setGeometry(0, 112, 121, 22);
    lblSkipLegend = new QLabel(QStringLiteral("Lines numbered in red are skipped; point at one to see why."), PanelTop);
    lblSkipLegend->setObjectName(QStringLiteral("lblSkipLegend"));
    lblSkipLegend->setGeometry(150, 114, 400, 18);
    outer->addWidget(PanelTop);

    PanelTitle = new QLabel(QStringLiteral("Example ..."), this);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    PanelTitle->setFixedHeight(30);
    PanelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long path must not widen the dialog.
    PanelTitle->setMinimumWidth(1);
    PanelTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    outer->addWidget(PanelTitle);

    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    // PanelMain has no layout, so its resize events reach eventFilter, which calls FormResize to
    // place the list and the grid.
    PanelMain->installEventFilter(this);
    // Stretch 1 gives PanelMain all the height the fixed-height panels leave.
    outer->addWidget(PanelMain, 1);

    FLines = new ImportLineModel(this);
    LB1 = new QListView(PanelMain);
    LB1->setObjectName(QStringLiteral("LB1"));
    LB1->setModel(FLines);
    LB1->setUniformItemSizes(true);
    LB1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LB1->setSelectionMode(QAbstractItemView::SingleSelection);
    LB1->setFont(pixelFont(QStringLiteral("Courier New"), 13));
    {
        QPalette pal = LB1->palette();
        // The list's background takes the dialog's window colour.
        pal.setColor(QPalette::Base, palette().color(QPalette::Window));
        LB1->setPalette(pal);
    }
    // A click on a line makes that line the first line to import (see LB1Click).
    connect(LB1, &QListView::clicked, this, &TFormImport::LB1Click);
    // Keyboard moves in the list choose the first line as clicks do.
    connect(LB1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFormImport::LB1Click);

    // The heading row is the horizontal header, not a table row, so the table has
    // kImportPreviewRows rows; Cell maps its row 0 to the header. There are 3 columns at start:
    // the line number and two fields.
    SG1 = new QTableWidget(kGridRows - 1, 3, PanelMain);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->verticalHeader()->hide();
    SG1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    SG1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    SG1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG1->horizontalHeader()->setFixedHeight(kRowHeight + 1);
    SG1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SG1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SG1->horizontalHeader()->setHighlightSections(false);
    // The grid has no scroll bars; FormResize shares its width among the columns instead.
    SG1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG1->setShowGrid(true);
    SG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG1->setSelectionMode(QAbstractItemView::NoSelection);
    SG1->setWordWrap(false);
    // Each cell gets an item now, so UpdateGrid can call item() without a null check;
    // SetGridColumnCount does the same for added columns.
    for (int r = 0; r < SG1->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            SG1->setItem(r, c, new QTableWidgetItem());
    SG1->setEnabled(false);
    {
        // Disabled only to keep the user out; the preview must stay readable.
        QPalette pal = SG1->palette();
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::Base, QPalette::Button,
                 QPalette::Window})
            pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
        SG1->setPalette(pal);
        // The header has its own palette, so it gets the same colours.
        SG1->horizontalHeader()->setPalette(pal);
    }

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(35);
    auto* buttons = new QHBoxLayout(PanelBottom);
    buttons->setContentsMargins(0, 8, 0, 2);
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), PanelBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter accepts the dialog; UpdateColumnChoice disables OK while
    // the columns are invalid.
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnOK->setFixedSize(75, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), PanelBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->setFixedSize(75, 25);
    buttons->addWidget(btnOK);
    buttons->addSpacing(8);
    buttons->addWidget(btnCancel);
    outer->addWidget(PanelBottom);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Every choice reruns the whole preview; the argument the signal carries is dropped.
    connect(EditRow1, &QSpinBox::valueChanged, this, &TFormImport::DoUpdateGrid);
    connect(EditDelim, &QComboBox::currentIndexChanged, this, &TFormImport::DoUpdateGrid);
    connect(EditQuote, &QComboBox::currentIndexChanged, this, &TFormImport::DoUpdateGrid);
    connect(chkBlanks, &QCheckBox::toggled, this, &TFormImport::DoUpdateGrid);
    connect(EditPlateColumn, &QSpinBox::valueChanged, this, &TFormImport::DoUpdateGrid);
    connect(EditSecondColumn, &QSpinBox::valueChanged, this, &TFormImport::DoUpdateGrid);
    // The model holds decoded text, so a new encoding needs the bytes decoded again before the
    // grid is rebuilt.
    connect(EditEncoding, &QComboBox::currentIndexChanged, this, [this] {
        DecodeLines();
        UpdateGrid();
    });

    resize(564 + 20, 421 + 20 + 46 + 46);
}

// The combos' signals are blocked so that choosing item 0 does not run UpdateGrid before any file
// is loaded.
void TFormImport::FormCreate()
{
    {
        const QSignalBlocker b1(EditDelim);
        const QSignalBlocker b2(EditQuote);
        EditDelim->setCurrentIndex(0);
        EditQuote->setCurrentIndex(0);
    }
    SG1->setColumnWidth(0, kFirstColumnWidth);
    SG1->clearSelection();
    // This creates the header items for columns 0 to 2; UpdateGrid reuses them through
    // horizontalHeaderItem without a null check.
    SG1->setHorizontalHeaderLabels({QString(), QStringLiteral("number plate"), kHeadingWiegand});
}

// Splits PanelMain's height between the list and the grid, with a 10-pixel gap. For a height of
// 410, half is 200: the list covers 0 to 200 and the grid 210 to 410.
void TFormImport::FormResize()
{
    const int half = (PanelMain->height() - 10) / 2;
    const int width = PanelMain->width();
    LB1->setGeometry(0, 0, width, half);
    SG1->setGeometry(0, PanelMain->height() - half, width, half);
    // The grid cannot scroll (it is disabled), so the columns share its width.
    const int shown = SG1->columnCount() - 1;
    // For example, a grid 564 wide with column 0 at 30 and 2 columns shown gives (564 - 30 - 8) /
    // 2 = 263. A column is never narrower than 20, and qMax(shown, 1) avoids division by zero.
    const int column = qMax((SG1->width() - SG1->columnWidth(0) - 8) / qMax(shown, 1), 20);
    for (int c = 1; c <= shown; ++c)
        SG1->setColumnWidth(c, column);
}

// Only watches PanelMain's resizes; every event is still passed on to QDialog.
bool TFormImport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelMain && event->type() == QEvent::Resize)
        FormResize();
    return QDialog::eventFilter(watched, event);
}

// The flag also goes into the skip settings, so the whole grid is rebuilt, not just the label.
void TFormImport::SetSecondColumnHeading(bool wiegandList)
{
    FWiegand = wiegandList;
    lblSecondColumn->setText(
        wiegandList ? QStringLiteral("Wiegand id-number column:") : QStringLiteral("Validity column:"));
    UpdateGrid();
}

ImportColumns TFormImport::Columns() const
{
    ImportColumns columns;
    columns.plate = EditPlateColumn->value();
    columns.second = EditSecondColumn->value();
    return columns;
}

// Both spin boxes are blocked so that UpdateGrid runs once, for the whole pair, and not in between
// the two changes.
void TFormImport::SetColumns(const ImportColumns& columns)
{
    {
        const QSignalBlocker b1(EditPlateColumn);
        const QSignalBlocker b2(EditSecondColumn);
        EditPlateColumn->setValue(columns.plate);
        EditSecondColumn->setValue(columns.second);
    }
    UpdateGrid();
}

// Returns early when the count is unchanged, so FormResize does not run on every update. Added
// columns get a header item and a cell item, as UpdateGrid expects.
void TFormImport::SetGridColumnCount(int count)
{
    const int before = SG1->columnCount();
    if (count == before)
        return;
    SG1->setColumnCount(count);
    for (int c = before; c < count; ++c) {
        SG1->setHorizontalHeaderItem(c, new QTableWidgetItem());
        for (int r = 0; r < SG1->rowCount(); ++r)
            SG1->setItem(r, c, new QTableWidgetItem());
    }
    FormResize();
}

// Row 0 reads the header item; row n reads table row n - 1. Out-of-range column or row gives an
// empty string.
QString TFormImport::Cell(int column, int row) const
{
    if (column < 0 || column >= SG1->columnCount() || row < 0 || row > SG1->rowCount())
        return QString();
    const QTableWidgetItem* item = row == 0 ? SG1->horizontalHeaderItem(column) : SG1->item(row - 1, column);
    return item ? item->text() : QString();
}

int TFormImport::LineCount() const
{
    return FLines->rowCount();
}

bool TFormImport::BlanksSeparateFields() const
{
    return chkBlanks->isChecked();
}

TextEncoding TFormImport::Encoding() const
{
    // Clamps the index to 0 to 2, so no selection (-1) reads as the first encoding.
    return static_cast<TextEncoding>(qBound(0, EditEncoding->currentIndex(), 2));
}

void TFormImport::SetEncoding(TextEncoding encoding)
{
    // Not blocked: if the index changes, the combo's signal decodes the bytes again and rebuilds
    // the grid.
    EditEncoding->setCurrentIndex(static_cast<int>(encoding));
}

// Reads the tooltip that UpdateGrid put on the row's number cell.
QString TFormImport::SkipNote(int row) const
{
    if (row < 1 || row > SG1->rowCount())
        return QString();
    const QTableWidgetItem* item = SG1->item(row - 1, 0);
    return item ? item->toolTip() : QString();
}

void TFormImport::DecodeLines()
{
    FLines->setText(DecodeText(BytesForEncoding(FBytes, Encoding())));
}

// When DelimiterAt gives no character for the current index, the preview falls back to the
// character the dialog was opened with.
QChar TFormImport::PreviewDelimiter() const
{
    return ImportChoices::DelimiterAt(EditDelim->currentIndex()).value_or(FOpenDelimiter);
}

QChar TFormImport::PreviewQuote() const
{
    return ImportChoices::QuoteAt(EditQuote->currentIndex()).value_or(FOpenQuote);
}

// Runs in this order: enable the controls, build the preview rows, size the grid, write the
// headings and cells, pass the skip settings to the line model, mark the skipped rows, then set
// the columns note.
void TFormImport::UpdateGrid()
{
    UpdateColumnChoice();
    const ImportColumns columns = Columns();
    // Lines are fetched from the model one by one through the lambda, starting at the chosen first
    // line, for at most the grid's row count.
    const auto rows = BuildColumnsPreview(
        FLines->lineCount(), [this](qsizetype i) { return FLines->line(i); }, EditRow1->value(), PreviewDelimiter(),
        PreviewQuote(), columns, BlanksSeparateFields(), SG1->rowCount());
    int widest = 0;
    for (const ImportColumnsRow& row : rows)
        widest = qMax(widest, static_cast<int>(row.fields.size()));
    // At least the two a list file has, and the taken ones while they fit.
    const int shown
        = qMin(std::max({2, widest, columns.isValid() ? qMax(columns.plate, columns.second) : 0}), kMostShownColumns);
    SetGridColumnCount(shown + 1);

    for (int c = 1; c <= shown; ++c) {
        const ColumnRole role = RoleOfColumn(columns, c);
        QString heading;
        // Columns 1 and 2 read as a list file (isListForm), so they get the list headings rather
        // than "column n".
        if (columns.isListForm() && c == 1)
            heading = QStringLiteral("number plate");
        else if (columns.isListForm() && c == 2)
            heading = FWiegand ? kHeadingWiegand : kHeadingValidity;
        else if (role != ColumnRole::None)
            heading = QStringLiteral("column %1: %2").arg(c).arg(ColumnRoleName(role, FWiegand));
        else
            heading = QStringLiteral("column %1").arg(c);
        QTableWidgetItem* head = SG1->horizontalHeaderItem(c);
        head->setText(heading);
        // Taken columns have bold headings and, below, the coloured background.
        QFont font = SG1->font();
        font.setBold(role != ColumnRole::None);
        head->setFont(font);
        const QBrush background = role != ColumnRole::None ? QBrush(kTakenColumn) : QBrush();
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const ImportColumnsRow& row = rows[static_cast<size_t>(r)];
            QTableWidgetItem* item = SG1->item(r, c);
            // Grid column c shows field c - 1 (0-based); a row with fewer fields leaves the cell
            // empty.
            item->setText(c <= row.fields.size() ? row.fields[c - 1] : QString());
            item->setBackground(background);
        }
    }
    // Each line judged as the import will judge it, in the file's lines above and in the grid:
    // the lines it skips are marked, the reason in the tooltip.
    ImportSettings settings;
    settings.wiegand = FWiegand;
    settings.firstLine = EditRow1->value();
    settings.delimiter = PreviewDelimiter();
    settings.quote = PreviewQuote();
    settings.columns = columns;
    settings.blanksSeparate = BlanksSeparateFields();
    // With invalid columns, the model gets no settings at all.
    FLines->setImportSettings(columns.isValid() ? std::optional(settings) : std::nullopt);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int line = rows[static_cast<size_t>(r)].lineNumber;
        QTableWidgetItem* number = SG1->item(r, 0);
        number->setText(line > 0 ? QString::number(line) : QString());
        // lineNumber is 1-based and skipNote takes a 0-based index. A row with lineNumber 0 shows
        // no line, so its number and tooltip are cleared.
        const QString why = line > 0 ? FLines->skipNote(line - 1) : QString();
        const bool skips = !why.isEmpty();
        number->setToolTip(why);
        number->setBackground(skips ? QBrush(kSkippedRow) : QBrush());
        // The number cell is marked; the cells keep the taken columns' colour and show their text
        // in the skipped lines' own.
        for (int c = 1; c <= shown; ++c) {
            QTableWidgetItem* item = SG1->item(r, c);
            item->setToolTip(why);
            item->setForeground(skips ? QBrush(kSkippedText) : QBrush());
        }
    }

    // For example, plate 1, second 5 and at most 3 fields in the lines shown gives "No line shown
    // has column 5." When no line is shown (widest 0), there is no note.
    QString note;
    if (!columns.isValid())
        note = QStringLiteral("The plate and the second column must differ.");
    else if (widest > 0 && qMax(columns.plate, columns.second) > widest)
        note = QStringLiteral("No line shown has column %1.").arg(qMax(columns.plate, columns.second));
    lblColumnsNote->setText(note);
}

void TFormImport::UpdateColumnChoice()
{
    const ImportColumns columns = Columns();
    // Keeps OK disabled while the columns are invalid, so the dialog cannot be accepted with them.
    btnOK->setEnabled(columns.isValid());
    // Picked by column, blanks stay inside fields ("John Smith" is one column).
    chkBlanks->setEnabled(columns.isListForm());
    chkBlanks->setToolTip(columns.isListForm()
            ? QString()
            : QStringLiteral("Columns picked by number are split by the separator and quotes only."));
}

// The public slot the controls' signals reach; UpdateGrid reads every control again.
void TFormImport::DoUpdateGrid()
{
    UpdateGrid();
}

void TFormImport::LB1Click()
{
    const QModelIndex current = LB1->currentIndex();
    if (current.isValid() && LB1->selectionModel()->isSelected(current))
        EditRow1->setValue(current.row() + 1);
}

bool ExecuteImport(
    TFormImport& form, const QString& fileName, int& firstLine, QChar& delimiter, QChar& quote, QString* error)
{
    form.PanelTitle->setText(QStringLiteral("Example from file: ") + fileName + QStringLiteral(" :"));
    form.FOpenDelimiter = delimiter;
    form.FOpenQuote = quote;
    // Not blocked, so this runs UpdateGrid over whatever lines the model holds now; the full
    // rebuild follows once the file is decoded.
    form.EditRow1->setValue(firstLine);
    {
        const QSignalBlocker b1(form.EditDelim);
        const QSignalBlocker b2(form.EditQuote);
        // The combos are blocked; the grid is rebuilt below, after the file is loaded.
        form.EditDelim->setCurrentIndex(ImportChoices::DelimiterIndex(delimiter));
        form.EditQuote->setCurrentIndex(ImportChoices::QuoteIndex(quote));
    }

    // Kept as one text in the encoding chosen: the lines are cut out on demand.
    FileBytesResult read = ReadFileBytes(fileName);
    if (!read.exists || !read.ok) {
        if (error) {
            *error = !read.error.isEmpty() ? read.error : QStringLiteral("Cannot open file \"%1\".").arg(fileName);
        }
        return false;
    }
    // The bytes stay in the form, so a change of encoding decodes them again without reading the
    // file.
    form.FBytes = std::move(read.bytes);
    form.DecodeLines();
    form.UpdateGrid();

    // When execHook is set it replaces the modal loop, so a caller can act as the user.
    const int result = form.execHook ? form.execHook(form) : form.exec();
    // The import reads the file again itself.
    form.FBytes = QByteArray();
    if (result != QDialog::Accepted)
        return false;

    firstLine = form.EditRow1->value();
    // Written back only when the selected item names a character; otherwise the caller's value
    // stays.
    if (const auto d = ImportChoices::DelimiterAt(form.EditDelim->currentIndex()))
        delimiter = *d;
    if (const auto q = ImportChoices::QuoteAt(form.EditQuote->currentIndex()))
        quote = *q;
    return true;
}
