// Keys act on the control that has the focus: Ctrl+A selects in the field or list it is typed in,
// Enter presses the Add / update of the editor it is typed in, and only the window's own commands
// take window-wide shortcuts.
#include "MainWindowFixture.h"

#include "app/ListEdits.h"
#include "lists/ListFilterModel.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace {

void focus(TFormMain& w, QWidget* widget)
{
    w.show();
    w.activateWindow();
    (void)QTest::qWaitFor([&w] { return w.isActiveWindow(); }, 5000);
    widget->setFocus();
    (void)QTest::qWaitFor([widget] { return widget->hasFocus(); }, 5000);
}

}  // namespace

TEST_F(MainWindowTest, CtrlAInATextFieldSelectsItsTextAndTypingReplacesIt)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    hosts().deselectAll();
    hosts().setSelected(1, true);
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    w.UpdateUI();
    const struct {
        const char* what;
        QLineEdit* edit;
    } cases[] = {
        {"plate field of the list editor", w.PageControlEditPlate->EditPlate2},
        {"device host field", w.PanelRight->EditHost},
        {"device user field", w.PanelRight->EditUsername},
        {"find box", w.PlateLists->edtFind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit->setText(QStringLiteral("WHT-001"));
        focus(w, c.edit);
        ASSERT_TRUE(c.edit->hasFocus());
        QTest::keyClick(c.edit, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(c.edit->selectedText(), QStringLiteral("WHT-001"));
        // The device selection stays as it was: the next ">>>" goes where it went before.
        EXPECT_EQ(hosts().selectedCount(), 1);
        EXPECT_TRUE(hosts().isSelected(1));
        QTest::keyClicks(c.edit, QStringLiteral("ALW"));
        EXPECT_EQ(c.edit->text(), QStringLiteral("ALW"));
        c.edit->clear();
    }
}

TEST_F(MainWindowTest, CtrlAInAListSelectsThatListOnly)
{
    TFormMain& w = open();
    addHost(QStringLiteral("cam1"));
    addHost(QStringLiteral("cam2"));
    for (const char* plate : {"AA11", "AB22", "CC33"})
        list(1).append(QString::fromLatin1(plate), QString());
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    hosts().deselectAll();
    hosts().setSelected(0, true);
    w.UpdateUI();

    // In the plate list: the plates shown under the find filter, not the devices.
    w.PlateLists->edtFind->setText(QStringLiteral("A"));
    QTreeView* plates = w.PlateLists->view(1);
    focus(w, plates);
    QTest::keyClick(plates, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(list(1).isSelected(0));
    EXPECT_TRUE(list(1).isSelected(1));
    EXPECT_FALSE(list(1).isSelected(2));
    EXPECT_EQ(hosts().selectedCount(), 1);

    // In the device list: every device.
    focus(w, w.PanelRight->HostList1);
    QTest::keyClick(w.PanelRight->HostList1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(hosts().selectedCount(), 2);
}

TEST_F(MainWindowTest, OnlyTheWindowsOwnCommandsTakeWindowWideShortcuts)
{
    TFormMain& w = open();
    QSet<QString> windowWide;
    // The window's own; a dialog that is a child of it (the file dialogs) is a window of its own.
    const auto inWindow = [&w](QObject* o) {
        auto* widget = qobject_cast<QWidget*>(o->parent());
        return !widget || widget->window() == &w;
    };
    for (QAction* a : w.Actions->findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts()) {
            if (a->shortcutContext() == Qt::WindowShortcut || a->shortcutContext() == Qt::ApplicationShortcut)
                windowWide.insert(key.toString(QKeySequence::PortableText));
        }
    }
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (inWindow(s) && (s->context() == Qt::WindowShortcut || s->context() == Qt::ApplicationShortcut))
            windowWide.insert(s->key().toString(QKeySequence::PortableText));
    // File, undo, menu bar and find: none of them edits or selects in a control.
    const QSet<QString> expected{QStringLiteral("Ctrl+O"), QStringLiteral("Ctrl+S"), QStringLiteral("Ctrl+Z"),
        QStringLiteral("Ctrl+Shift+Z"), QStringLiteral("Ctrl+Y"), QStringLiteral("Ctrl+N"), QStringLiteral("F10"),
        QKeySequence(QKeySequence::Find).toString(QKeySequence::PortableText)};
    EXPECT_EQ(windowWide, expected);
    // The focus-bound ones are reachable where they act.
    EXPECT_TRUE(w.PanelRight->HostList1->actions().contains(w.Actions->Selectall1));
    for (int page = 0; page < 4; ++page)
        EXPECT_TRUE(w.PlateLists->view(page)->actions().contains(w.Actions->mnuPlateSelectAll)) << page;
}

TEST_F(MainWindowTest, EnterRunsTheAddOfTheEditorItIsTypedIn)
{
    TFormMain& w = open();
    // Something in the plate editor of each page, which Enter on the device side must not add.
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AB12"));
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("5"));
    w.PageControlEditPlate->EditPlate2->setText(QStringLiteral("CD34"));
    w.PageControlEditPlate->chkAlways->setChecked(true);
    const std::pair<const char*, QLineEdit * DevicePanel::*> deviceFields[] = {{"host", &DevicePanel::EditHost},
        {"user", &DevicePanel::EditUsername}, {"password", &DevicePanel::EditPassword}};
    int devices = 0;
    for (int page : {0, 3}) {
        w.PlateLists->PageControlPlateList->setCurrentIndex(page);
        for (const auto& [what, field] : deviceFields) {
            SCOPED_TRACE(std::string(what) + " on page " + std::to_string(page));
            w.PanelRight->EditHost->setText(QStringLiteral("cam%1").arg(++devices));
            w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
            w.PanelRight->EditPassword->setText(QStringLiteral("pw"));
            focus(w, w.PanelRight->*field);
            QTest::keyClick(w.PanelRight->*field, Qt::Key_Return);
            EXPECT_EQ(hosts().count(), devices);
            EXPECT_EQ(list(0).count(), 0);
            EXPECT_EQ(list(3).count(), 0);
        }
    }
    // Enter in the device list adds nothing at all.
    focus(w, w.PanelRight->HostList1);
    QTest::keyClick(w.PanelRight->HostList1, Qt::Key_Return);
    EXPECT_EQ(hosts().count(), devices);
    EXPECT_EQ(list(3).count(), 0);

    // In the plate editor, the plate one.
    w.PlateLists->PageControlPlateList->setCurrentIndex(0);
    focus(w, w.PageControlEditPlate->EditNumber);
    QTest::keyClick(w.PageControlEditPlate->EditNumber, Qt::Key_Return);
    EXPECT_EQ(list(0).count(), 1);
    EXPECT_EQ(hosts().count(), devices);
}
