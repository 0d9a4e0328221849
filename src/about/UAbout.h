#pragma once
// The About box: product name, description, version and copyright from the program's
// version block, the maker's logo and a link to the maker's web site.

#include "about/UVersionInfo.h"

#include <QDialog>
#include <QImage>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);
    // Reads the version block from the given source (tests use blocks of their own).
    explicit TFormAbout(TVersionBlockSource source, QWidget* parent = nullptr);
    ~TFormAbout() override;

    // ProductVersion without its dots as a decimal number ("1.4" -> 14), 0 when not a number.
    int GetProductVersion() const;
    // "v" followed by ProductVersion.
    QString GetProductVersionString() const;

    // Null when the version block could not be read at creation.
    const TVersionInfo* VersInfo() const { return FVersInfo.get(); }

    // How an address is handed to the browser; tests replace it so no browser starts.
    static std::function<void(const QUrl&)>& OpenUrlHook();
    // How a failure to read the version block is shown; tests replace it.
    static std::function<void(QWidget*, const QString&)>& ErrorReportHook();

    // The maker's logo, 388 by 169 pixels, drawn here rather than shipped as a picture.
    static QImage MakeLogo();
    // The logo with every pixel of its bottom-left pixel's colour made transparent.
    static QImage TransparentByCorner(const QImage& image);

    QLabel* Image1 = nullptr;
    QWidget* PanelLeft = nullptr;
    QWidget* PanelMain = nullptr;
    QLabel* lblProductName = nullptr;
    QWidget* PanelSeparator = nullptr;
    QWidget* PanelOrange = nullptr;
    QLabel* lblFileDescription = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblProductVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblWebsite = nullptr;

public slots:
    void CloseClick();
    void lblWebsiteClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void FormCreate(TVersionBlockSource source);
    void FormKeyPress(QKeyEvent* event);

    std::unique_ptr<TVersionInfo> FVersInfo;
};
