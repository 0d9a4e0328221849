/*
 * Builds a fixed 400×300 About box in code, with a drawn logo whose corner colour is made
 * transparent, coloured panels, and labels filled from version information. The constructor lays
 * out the widgets first, then FormCreate reads the version block. If that read throws
 * EVersionInfoError, the message goes to ErrorReportHook and the labels keep their design texts.
 * Mouse clicks on the child widgets pass through eventFilter, which closes the box or opens the
 * website through OpenUrlHook. Any character key also closes the box.
 */
#include "about/UAbout.h"

#include "about/VersionBlock.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

const QColor kWindowColor(0, 138, 204);
const QColor kMainColor(0, 138, 207);
const QColor kAccentColor(255, 108, 55);

// Setting autoFillBackground is what makes a plain QWidget actually paint the Window colour set in
// its palette.
void paintBackground(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Every label is 360 wide at x = 10 inside the 380-wide PanelMain, leaving a 10 px margin on each
// side, and draws white text.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int y, int height)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(10, y, 360, height);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}

}  // namespace

// The default opens the URL with the desktop's handler. The hook is returned by reference, so it
// can be replaced, and lblWebsiteClick skips an empty one.
std::function<void(const QUrl&)>& TFormAbout::OpenUrlHook()
{
    static std::function<void(const QUrl&)> hook = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return hook;
}

// FormCreate calls this only when the function is not empty.
std::function<void(QWidget*, const QString&)>& TFormAbout::ErrorReportHook()
{
    static std::function<void(QWidget*, const QString&)> hook = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), text);
    };
    return hook;
}

TFormAbout::TFormAbout(QWidget* parent)
    : TFormAbout(&TVersionInfo::EmbeddedSource, parent)
{}

TFormAbout::TFormAbout(TVersionBlockSource source, QWidget* parent)
    : QDialog(parent)
{
    // The order matters: FormCreate writes into labels that BuildLayout creates.
    BuildLayout();
    FormCreate(std::move(source));
}

TFormAbout::~TFormAbout() = default;

void TFormAbout::BuildLayout()
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About . . ."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(400, 300);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 13));
    paintBackground(this, kWindowColor);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 400, 100);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The 388×169 logo is scaled to fit 400×100 with its aspect kept, which gives about 230×100,
    // drawn from the top-left corner.
    const QImage logo = TransparentByCorner(MakeLogo());
    Image1->setPixmap(QPixmap::fromImage(logo.scaled(400, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    PanelLeft = new QWidget(this);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    // The 20-wide left strip and the 380-wide main panel together fill the width below the 100 px
    // logo.
    PanelLeft->setGeometry(0, 100, 20, 200);
    paintBackground(PanelLeft, kWindowColor);

    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    PanelMain->setGeometry(20, 100, 380, 200);
    paintBackground(PanelMain, kMainColor);

    lblProductName = makeLabel(PanelMain, "lblProductName", QStringLiteral("ProductName"), 10, 65);
    lblProductName->setFont(pixelFont(QStringLiteral("Arial"), 43, true));
    lblProductName->setWordWrap(true);

    // The separator sits between the product name (y 10 to 75) and the description at y 90. The
    // orange bar is a 75×4 stripe at its top left.
    PanelSeparator = new QWidget(PanelMain);
    PanelSeparator->setObjectName(QStringLiteral("PanelSeparator"));
    PanelSeparator->setGeometry(10, 75, 360, 15);
    paintBackground(PanelSeparator, kMainColor);
    PanelOrange = new QWidget(PanelSeparator);
    PanelOrange->setObjectName(QStringLiteral("PanelOrange"));
    PanelOrange->setGeometry(0, 0, 75, 4);
    paintBackground(PanelOrange, kAccentColor);

    lblFileDescription = makeLabel(PanelMain, "lblFileDescription", QStringLiteral("FileDescription"), 90, 20);
    lblFileDescription->setWordWrap(true);
    Label2 = makeLabel(PanelMain, "Label2", QString(), 110, 20);
    lblProductVersion = makeLabel(PanelMain, "lblProductVersion", QStringLiteral("ProductVersion"), 130, 20);
    lblCopyright = makeLabel(PanelMain, "lblCopyright", QStringLiteral("LegalCopyRight"), 150, 20);
    // Its text is later parsed as the URL to open.
    lblWebsite = makeLabel(PanelMain, "lblWebsite", QStringLiteral(KOVA_VB_WEBSITE), 170, 20);
    lblWebsite->setCursor(Qt::PointingHandCursor);

    // Clicks are handled (and kept from reaching the panel beneath) by the filter.
    for (QWidget* w : {static_cast<QWidget*>(Image1), PanelMain, static_cast<QWidget*>(lblProductName), PanelSeparator,
             PanelOrange, static_cast<QWidget*>(lblFileDescription), static_cast<QWidget*>(Label2),
             static_cast<QWidget*>(lblProductVersion), static_cast<QWidget*>(lblCopyright),
             static_cast<QWidget*>(lblWebsite)})
        w->installEventFilter(this);
}

void TFormAbout::FormCreate(TVersionBlockSource source)
{
    try {
        FVersInfo = std::make_unique<TVersionInfo>(std::move(source));
    } catch (const EVersionInfoError& e) {
        // The box still opens, with its design texts.
        if (ErrorReportHook())
            ErrorReportHook()(nullptr, e.message());
        // FVersInfo stays null here, so GetProductVersion returns 0 and GetProductVersionString
        // returns "v".
        return;
    }
    lblFileDescription->setText(FVersInfo->FileDescription());
    lblProductName->setText(FVersInfo->ProductName());
    lblProductVersion->setText(QStringLiteral("Version: ") + FVersInfo->ProductVersion());
    lblCopyright->setText(FVersInfo->LegalCopyRight());
}

int TFormAbout::GetProductVersion() const
{
    if (!FVersInfo)
        return 0;
    // Dots are removed before parsing: "1.2.3" becomes 123. Any other non-digit makes the parse
    // fail, which gives 0.
    QString text = FVersInfo->ProductVersion();
    text.remove(QLatin1Char('.'));
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QString TFormAbout::GetProductVersionString() const
{
    return QStringLiteral("v") + (FVersInfo ? FVersInfo->ProductVersion() : QString());
}

void TFormAbout::CloseClick()
{
    close();
}

void TFormAbout::lblWebsiteClick()
{
    // fromUserInput adds a scheme to a bare host name. An invalid result is ignored.
    const QUrl url = QUrl::fromUserInput(lblWebsite->text());
    if (url.isValid() && OpenUrlHook())
        OpenUrlHook()(url);
}

void TFormAbout::keyPressEvent(QKeyEvent* event)
{
    FormKeyPress(event);
}

void TFormAbout::FormKeyPress(QKeyEvent* event)
{
    // Any key that gives a character closes the box; Escape and Enter count as characters.
    const int key = event->key();
    // Keys that give no text, such as arrows, function keys and modifiers, go on to QDialog's
    // default handling.
    const bool charKey = !event->text().isEmpty() || key == Qt::Key_Escape || key == Qt::Key_Return
        || key == Qt::Key_Enter || key == Qt::Key_Backspace;
    if (charKey) {
        event->accept();
        CloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // Only mouse presses, releases and double clicks are filtered; all other events pass through
    // unchanged.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QDialog::eventFilter(watched, event);
    // A click counts when the left button goes up over the control it went down on.
    if (type == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The position is in the watched widget's own coordinates, so releasing outside that
        // widget cancels the click.
        const bool inside = widget->rect().contains(me->position().toPoint());
        if (me->button() == Qt::LeftButton && inside) {
            // A click on the separator or the orange bar is swallowed without closing the box.
            if (widget == lblWebsite)
                lblWebsiteClick();
            else if (widget != PanelSeparator && widget != PanelOrange)
                CloseClick();
        }
    }
    // Presses and double clicks are consumed too, so only the release decides what happens.
    return true;
}

QImage TFormAbout::MakeLogo()
{
    // The background (8,8,8) is the colour TransparentByCorner keys on. Nothing is drawn over the
    // bottom-left pixel, since all drawing stays above y = 143.
    QImage img(388, 169, QImage::Format_RGB888);
    const QColor background(8, 8, 8);  // near black: made transparent when shown
    img.fill(background);
    QPainter p(&img);
    // Hard edges keep the transparent colour from bleeding into the letters.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);

    // A plate-shaped mark on the left.
    p.fillRect(QRect(14, 34, 110, 100), kAccentColor);
    p.fillRect(QRect(24, 44, 90, 80), Qt::white);
    QFont markFont(QStringLiteral("Arial"));
    markFont.setPixelSize(62);
    markFont.setBold(true);
    // The font's own strategy also turns off smoothing, so no glyph pixel is a blend with the
    // background colour.
    markFont.setStyleStrategy(QFont::NoAntialias);
    p.setFont(markFont);
    p.setPen(kAccentColor);
    // "K" is centred in the white square, which sits inside a 10 px accent border.
    p.drawText(QRect(24, 44, 90, 80), Qt::AlignCenter, QStringLiteral("K"));

    QFont nameFont(QStringLiteral("Arial"));
    nameFont.setPixelSize(70);
    nameFont.setBold(true);
    nameFont.setStyleStrategy(QFont::NoAntialias);
    p.setFont(nameFont);
    p.setPen(Qt::white);
    p.drawText(QRect(138, 24, 246, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TAVIR"));

    QFont subFont(QStringLiteral("Arial"));
    subFont.setPixelSize(34);
    subFont.setBold(true);
    subFont.setStyleStrategy(QFont::NoAntialias);
    p.setFont(subFont);
    p.setPen(kAccentColor);
    p.drawText(QRect(140, 98, 246, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KOVA"));
    p.end();
    return img;
}

QImage TFormAbout::TransparentByCorner(const QImage& image)
{
    // A null image has no corner pixel to read, so it is returned as it is.
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The key is the bottom-left pixel's RGB with alpha masked off. Any pixel of exactly that RGB,
    // anywhere in the image, becomes fully transparent.
    const QRgb key = out.pixel(0, out.height() - 1) & 0x00FFFFFFu;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
        }
    }
    return out;
}
