/*
 * Checks the about box built from a version block: the texts it shows, its fixed layout and logo,
 * which controls close it on a click, what keys close it, how the product version becomes a
 * number, and what happens when the block cannot be read. The fixture swaps the box's two static
 * hooks for lambdas that append to lists, so opened links and error reports can be checked
 * afterwards. TearDown puts the saved hooks back. versionSource wraps the embedded block source
 * and replaces its ProductVersion, so each version case runs through the real reading path.
 */
#include "about/UAbout.h"
#include "about/VersionBlock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Sends a left press and then a release at one point, in local coordinates with the matching
// global position. The default point means the widget's centre. Only x is tested, so a point with
// x ≥ 0 and a negative y is used as given.
void click(QWidget* w, QPoint at = QPoint(-1, -1))
{
    if (at.x() < 0)
        at = w->rect().center();
    const QPointF local(at);
    const QPointF global(w->mapToGlobal(at));
    // The press reports the left button held and the release reports no button held, as a real
    // click does.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Sends only a KeyPress, with no release. The text is the typed character and is empty for keys
// that type nothing.
void pressKey(QWidget* w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Reads the embedded block and then overwrites every ProductVersion value in string table 0. Other
// fields are unchanged. Table 0 is indexed without a check, so the embedded block must hold at
// least one table.
TVersionBlockSource versionSource(const QString& productVersion)
{
    return [productVersion](const QString& path) {
        TVersionBlockRead r = TVersionInfo::EmbeddedSource(path);
        for (auto& kv : r.block.stringTables[0].strings) {
            if (kv.first == QLatin1String("ProductVersion"))
                kv.second = productVersion;
        }
        return r;
    };
}

// Keeps the browser and error box hooks recorded instead of acted on.
class AboutBox : public ::testing::Test
{
protected:
    // Saves the current hooks before replacing them. The new lambdas capture this, so restoring in
    // TearDown keeps them from outliving the fixture.
    void SetUp() override
    {
        savedUrl = TFormAbout::OpenUrlHook();
        savedError = TFormAbout::ErrorReportHook();
        TFormAbout::OpenUrlHook() = [this](const QUrl& url) { opened.append(url); };
        TFormAbout::ErrorReportHook() = [this](QWidget*, const QString& text) { errors.append(text); };
    }
    void TearDown() override
    {
        TFormAbout::OpenUrlHook() = savedUrl;
        TFormAbout::ErrorReportHook() = savedError;
    }

    std::function<void(const QUrl&)> savedUrl;
    std::function<void(QWidget*, const QString&)> savedError;
    // URLs the box asked the browser hook to open, in call order.
    QList<QUrl> opened;
    QStringList errors;
};

}  // namespace

// A default-built box reads the program's own block. Label2 is expected to be empty, and nothing
// may be reported as an error.
TEST_F(AboutBox, ShowsTheVersionBlockFields)
{
    TFormAbout box;
    EXPECT_EQ(box.windowTitle(), "About . . .");
    EXPECT_EQ(box.lblProductName->text(), "KOVA_List");
    EXPECT_EQ(box.lblFileDescription->text(), "ANPR KOVA access list deployer");
    EXPECT_EQ(box.Label2->text(), QString());
    EXPECT_EQ(box.lblProductVersion->text(), "Version: 1.4");
    EXPECT_EQ(box.lblCopyright->text(), QStringLiteral(KOVA_VB_COPYRIGHT));
    EXPECT_EQ(box.lblWebsite->text(), QStringLiteral(KOVA_VB_WEBSITE));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AboutBox, FixedLayout)
{
    TFormAbout box;
    EXPECT_EQ(box.size(), QSize(400, 300));
    // Equal minimum and maximum sizes mean the box cannot be resized.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.Image1->geometry(), QRect(0, 0, 400, 100));
    EXPECT_EQ(box.PanelLeft->geometry(), QRect(0, 100, 20, 200));
    EXPECT_EQ(box.PanelMain->geometry(), QRect(20, 100, 380, 200));
    EXPECT_EQ(box.lblProductName->geometry(), QRect(10, 10, 360, 65));
    EXPECT_EQ(box.PanelSeparator->geometry(), QRect(10, 75, 360, 15));
    EXPECT_EQ(box.PanelOrange->geometry(), QRect(0, 0, 75, 4));
    EXPECT_EQ(box.lblWebsite->geometry(), QRect(10, 170, 360, 20));
    EXPECT_EQ(box.PanelMain->palette().color(QPalette::Window), QColor(0, 138, 207));
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0, 138, 204));
    EXPECT_EQ(box.PanelOrange->palette().color(QPalette::Window), QColor(255, 108, 55));
    EXPECT_EQ(box.lblProductName->font().pixelSize(), 43);
    EXPECT_TRUE(box.lblProductName->font().bold());
    EXPECT_EQ(box.lblWebsite->cursor().shape(), Qt::PointingHandCursor);
    // The 388x169 logo scaled proportionally into the 100-pixel band.
    const QPixmap logo = box.Image1->pixmap();
    EXPECT_EQ(logo.height(), 100);
    // 388 × 100 / 169 ≈ 229.6, and the test expects the width to be cut down to 229.
    EXPECT_EQ(logo.width(), 229);
}

TEST(AboutLogo, CornerColourBecomesTransparent)
{
    // MakeLogo gives a 24-bit image, which has no alpha. TransparentByCorner turns the corner
    // colour transparent, and the test checks two opposite corners. More than 1000 fully opaque
    // pixels must remain.
    const QImage logo = TFormAbout::MakeLogo();
    EXPECT_EQ(logo.size(), QSize(388, 169));
    EXPECT_EQ(logo.depth(), 24);
    const QImage shown = TFormAbout::TransparentByCorner(logo);
    EXPECT_EQ(qAlpha(shown.pixel(0, 168)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(387, 0)), 0);
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            opaque += qAlpha(shown.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 1000);  // the drawing itself stays
}

// control is an objectName looked up with findChild. closes says whether a click on it should hide
// the box.
struct ClickCase {
    const char* control;
    bool closes;
};

// Test names and listings show the case by name, never its raw bytes (which may hold logins).
[[maybe_unused]] void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.control;
}

// Derives from AboutBox, so each parameter also gets the recording hooks.
class AboutClick : public AboutBox, public ::testing::WithParamInterface<ClickCase>
{};

TEST_P(AboutClick, ClosesOnlyFromTheListedControls)
{
    TFormAbout box;
    box.show();
    ASSERT_TRUE(box.isVisible());
    // Looks the control up by objectName, so a renamed widget fails the assertion instead of
    // giving a null pointer.
    auto* target = box.findChild<QWidget*>(QString::fromLatin1(GetParam().control));
    ASSERT_NE(target, nullptr);
    // On the main panel, click its free area right of the labels' column.
    click(target, target == box.PanelMain ? QPoint(375, 5) : QPoint(-1, -1));
    // None of these controls is the link, so nothing may reach the URL hook.
    EXPECT_EQ(box.isVisible(), !GetParam().closes);
    EXPECT_TRUE(opened.isEmpty());
}

// The name generator uses each control name as the test name, so every name must be a unique,
// valid identifier.
INSTANTIATE_TEST_SUITE_P(Controls, AboutClick,
    ::testing::Values(ClickCase{"Image1", true}, ClickCase{"PanelMain", true}, ClickCase{"lblProductName", true},
        ClickCase{"lblFileDescription", true}, ClickCase{"Label2", true}, ClickCase{"lblProductVersion", true},
        ClickCase{"lblCopyright", true}, ClickCase{"PanelLeft", false}, ClickCase{"PanelSeparator", false},
        ClickCase{"PanelOrange", false}),
    [](const auto& info) { return std::string(info.param.control); });

// A click on the link calls the URL hook once with the website address and leaves the box shown.
TEST_F(AboutBox, WebLinkOpensTheAddressAndStaysOpen)
{
    TFormAbout box;
    box.show();
    click(box.lblWebsite);
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral(KOVA_VB_WEBSITE)));
}

TEST_F(AboutBox, ReleaseOutsideTheControlIsNoClick)
{
    TFormAbout box;
    box.show();
    // (500, 500) lies outside the 360×20 label and outside the 400×300 box, so the press and
    // release do not count as a click on the label.
    click(box.lblCopyright, QPoint(500, 500));
    EXPECT_TRUE(box.isVisible());
}

// Enter closes the box even though its text is empty, while Shift and F1 do not. Closing therefore
// does not depend on the text alone.
TEST_F(AboutBox, CharacterKeysClose)
{
    struct Key {
        int key;
        QString text;
        bool closes;
    } keys[] = {
        {Qt::Key_Escape, QStringLiteral("\x1b"), true},
        {Qt::Key_Return, QStringLiteral("\r"), true},
        {Qt::Key_Enter, QString(), true},
        {Qt::Key_A, QStringLiteral("a"), true},
        {Qt::Key_Space, QStringLiteral(" "), true},
        {Qt::Key_Shift, QString(), false},
        {Qt::Key_F1, QString(), false},
    };
    for (const Key& k : keys) {
        // Each key gets a new box, because a closing key leaves the previous one hidden.
        TFormAbout box;
        box.show();
        pressKey(&box, k.key, k.text);
        EXPECT_EQ(box.isVisible(), !k.closes) << k.key;
    }
}

// Closing only hides the box. When it is shown again, its labels still hold the texts read at
// construction.
TEST_F(AboutBox, ShowingAgainAfterClosing)
{
    TFormAbout box;
    box.show();
    click(box.lblProductName);
    EXPECT_FALSE(box.isVisible());
    box.show();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.lblProductName->text(), "KOVA_List");
}

TEST_F(AboutBox, ProductVersionNumber)
{
    struct Case {
        const char* version;
        int number;
        const char* text;
    } cases[] = {
        {"1.4", 14, "v1.4"},
        {"1.4.0.0", 1400, "v1.4.0.0"},
        {"2.10", 210, "v2.10"},
        {"", 0, "v"},
        {"1.4b", 0, "v1.4b"},
        {"...", 0, "v..."},
        {"99999999999", 0, "v99999999999"},
    };
    for (const Case& c : cases) {
        TFormAbout box(versionSource(QString::fromLatin1(c.version)));
        EXPECT_EQ(box.GetProductVersion(), c.number) << c.version;
        EXPECT_EQ(box.GetProductVersionString(), QString::fromLatin1(c.text)) << c.version;
    }
    TFormAbout program;
    EXPECT_EQ(program.GetProductVersion(), 14);
    EXPECT_EQ(program.GetProductVersionString(), "v1.4");
}

TEST_F(AboutBox, EmptyProductVersionLeavesVersionPrefixAlone)
{
    // An empty version adds nothing after the label's "Version: " prefix.
    TFormAbout box(versionSource(QString()));
    EXPECT_EQ(box.lblProductVersion->text(), "Version: ");
}

TEST_F(AboutBox, UnreadableBlockIsReportedAndKeepsDesignTexts)
{
    // With a ReadFailed source, the constructor reports through ErrorReportHook exactly once
    // instead of throwing. VersInfo is null, and the labels keep their design texts.
    TFormAbout box([](const QString&) {
        TVersionBlockRead r;
        r.status = TVersionBlockRead::Status::ReadFailed;
        return r;
    });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot retrieve Version Information for "));
    EXPECT_EQ(box.VersInfo(), nullptr);
    EXPECT_EQ(box.lblProductName->text(), "ProductName");
    EXPECT_EQ(box.lblFileDescription->text(), "FileDescription");
    EXPECT_EQ(box.lblProductVersion->text(), "ProductVersion");
    EXPECT_EQ(box.lblCopyright->text(), "LegalCopyRight");
    EXPECT_EQ(box.GetProductVersion(), 0);
    EXPECT_EQ(box.GetProductVersionString(), "v");
}
