#include "import/UImport.h"

#include "import/ImportLineModel.h"
#include "import/ImportPreview.h"
#include "storage/TextFile.h"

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

namespace {

const QString kHeadingWiegand = QStringLiteral("wiegand id-number");
const QString kHeadingValidity = QStringLiteral("validity");
constexpr int kGridRows = kImportPreviewRows + 1;  // heading row + preview rows
constexpr int kFirstColumnWidth = 30;
constexpr int kRowHeight = 16;

QFont pixelFont(const QString& family, int pixels)
{
    QFont f(family);
    f.setPixelSize(pixels);
    return f;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, 4, 140, 14);
    return l;
}

}  // namespace

TFormImport::TFormImport(QWidget* parent)
    : QDialog(parent)
{
    BuildLayout();
    FormCreate();
}

TFormImport::~TFormImport() = default;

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
    PanelTop->setFixedHeight(50);
    lblRow1 = makeLabel(PanelTop, "lblRow1", QStringLiteral("Start import at line:"), 0);
    EditRow1 = new QSpinBox(PanelTop);
    EditRow1->setObjectName(QStringLiteral("EditRow1"));
    EditRow1->setRange(1, 999999);
    EditRow1->setValue(1);
    EditRow1->setGeometry(0, 20, 121, 22);
    lblDelim = makeLabel(PanelTop, "lblDelim", QStringLiteral("Field separator:"), 150);
    EditDelim = new QComboBox(PanelTop);
    EditDelim->setObjectName(QStringLiteral("EditDelim"));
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
    PanelMain->installEventFilter(this);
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
        pal.setColor(QPalette::Base, palette().color(QPalette::Window));
        LB1->setPalette(pal);
    }
    connect(LB1, &QListView::clicked, this, &TFormImport::LB1Click);
    // Keyboard moves in the list choose the first line as clicks do.
    connect(LB1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFormImport::LB1Click);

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
    SG1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SG1->setShowGrid(true);
    SG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG1->setSelectionMode(QAbstractItemView::NoSelection);
    SG1->setWordWrap(false);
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

    connect(EditRow1, &QSpinBox::valueChanged, this, &TFormImport::DoUpdateGrid);
    connect(EditDelim, &QComboBox::currentIndexChanged, this, &TFormImport::DoUpdateGrid);
    connect(EditQuote, &QComboBox::currentIndexChanged, this, &TFormImport::DoUpdateGrid);
    connect(chkBlanks, &QCheckBox::toggled, this, &TFormImport::DoUpdateGrid);

    resize(564 + 20, 421 + 20);
}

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
    SG1->setHorizontalHeaderLabels({QString(), QStringLiteral("number plate"), kHeadingWiegand});
}

void TFormImport::FormResize()
{
    const int half = (PanelMain->height() - 10) / 2;
    const int width = PanelMain->width();
    LB1->setGeometry(0, 0, width, half);
    SG1->setGeometry(0, PanelMain->height() - half, width, half);
    const int column = (SG1->width() - SG1->columnWidth(0) - 8) / 2;
    SG1->setColumnWidth(1, column);
    SG1->setColumnWidth(2, column);
}

bool TFormImport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelMain && event->type() == QEvent::Resize)
        FormResize();
    return QDialog::eventFilter(watched, event);
}

void TFormImport::SetSecondColumnHeading(bool wiegandList)
{
    SG1->horizontalHeaderItem(2)->setText(wiegandList ? kHeadingWiegand : kHeadingValidity);
}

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

QChar TFormImport::PreviewDelimiter() const
{
    return ImportChoices::DelimiterAt(EditDelim->currentIndex()).value_or(FOpenDelimiter);
}

QChar TFormImport::PreviewQuote() const
{
    return ImportChoices::QuoteAt(EditQuote->currentIndex()).value_or(FOpenQuote);
}

void TFormImport::UpdateGrid()
{
    const auto rows = BuildImportPreview(
        FLines->lineCount(), [this](qsizetype i) { return FLines->line(i); }, EditRow1->value(), PreviewDelimiter(),
        PreviewQuote(), SG1->rowCount(), BlanksSeparateFields());
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ImportPreviewRow& row = rows[static_cast<size_t>(r)];
        SG1->item(r, 0)->setText(row.lineNumber > 0 ? QString::number(row.lineNumber) : QString());
        SG1->item(r, 1)->setText(row.first);
        SG1->item(r, 2)->setText(row.second);
    }
}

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
    form.EditRow1->setValue(firstLine);
    {
        const QSignalBlocker b1(form.EditDelim);
        const QSignalBlocker b2(form.EditQuote);
        form.EditDelim->setCurrentIndex(ImportChoices::DelimiterIndex(delimiter));
        form.EditQuote->setCurrentIndex(ImportChoices::QuoteIndex(quote));
    }

    // Read as every list file is read, but kept as one text: the lines are cut out on demand.
    TextContentResult read = ReadTextContent(fileName);
    if (!read.exists || !read.ok) {
        if (error) {
            *error = !read.error.isEmpty() ? read.error : QStringLiteral("Cannot open file \"%1\".").arg(fileName);
        }
        return false;
    }
    form.FLines->setText(std::move(read.text));
    form.UpdateGrid();

    const int result = form.execHook ? form.execHook(form) : form.exec();
    if (result != QDialog::Accepted)
        return false;

    firstLine = form.EditRow1->value();
    if (const auto d = ImportChoices::DelimiterAt(form.EditDelim->currentIndex()))
        delimiter = *d;
    if (const auto q = ImportChoices::QuoteAt(form.EditQuote->currentIndex()))
        quote = *q;
    return true;
}
