// The smaller things an operator trips over: the saving state from the edit on, refusals that
// leave the status bar, host names checked in the editor, the user names in the device list, the
// sort arrow and sorting from the menu, the device selection kept across starts, the splitter
// between editor and lists, the Import file dialog's title, labels shown whole, and closing the
// window during a send.
#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/TransferDialog.h"
#include "storage/AutoSaver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>

TEST_F(MainWindowTest, TheStatusBarSaysSavingFromTheEditOn)
{
    TFormMain& w = open();
    ASSERT_NE(w.Saving->autoSaver(), nullptr);
    // The write waits long after the edit; the status must not say everything is saved meanwhile.
    w.Saving->autoSaver()->setDelay(60000);
    ASSERT_TRUE(w.StatusBar1->lblSaveState->text().startsWith(QStringLiteral("All changes saved")));
    // A plate with a number typed into the editor and added by the button: one entry on page 0,
    // and from then on the status reads "Saving…".
    w.PageControlEditPlate->EditPlate->setText(QStringLiteral("AB12"));
    w.PageControlEditPlate->EditNumber->setText(QStringLiteral("5"));
    w.PageControlEditPlate->btnAdd->click();
    ASSERT_EQ(list(0).count(), 1);
    EXPECT_EQ(w.StatusBar1->lblSaveState->text(), QStringLiteral("Saving…"));
    // saveNow forces the write the long delay was holding back; the status then shows the save
    // time, awaited for up to 30 seconds.
    w.Saving->autoSaver()->saveNow();
    EXPECT_TRUE(QTest::qWaitFor(
        [&w] { return w.StatusBar1->lblSaveState->text().startsWith(QStringLiteral("All changes saved at ")); }, 30000))
        << w.StatusBar1->lblSaveState->text().toStdString();
}

TEST_F(MainWindowTest, ARefusalLeavesTheStatusBarAtTheNextKeyOrClick)
{
    TFormMain& w = open();
    // Key clicks and mouse clicks need an active window. The wait's result is ignored because some
    // platforms never report activation.
    w.show();
    w.activateWindow();
    (void)QTest::qWaitFor([&w] { return w.isActiveWindow(); }, 5000);
    QLineEdit* plate = w.PageControlEditPlate->EditPlate;
    // Each case is another way the operator moves on after a refusal; each must clear the
    // refusal's message from the status bar.
    const struct {
        const char* what;
        std::function<void()> next;
    } cases[] = {
        {"a key in the field", [plate] { QTest::keyClick(plate, Qt::Key_Backspace); }},
        {"a click elsewhere", [&w] { QTest::mouseClick(w.PanelRight->EditUsername, Qt::LeftButton); }},
        {"a menu command", [&w] { w.Actions->mnuPlateSelectAll->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plate->setText(QStringLiteral("A B!"));  // no plate
        plate->setFocus();
        // Return on an unusable plate adds nothing and leaves a message; prompts are cleared each
        // round so the next case starts empty.
        QTest::keyClick(plate, Qt::Key_Return);
        ASSERT_EQ(list(0).count(), 0);
        ASSERT_FALSE(w.StatusBar1->currentMessage().isEmpty());
        c.next();
        EXPECT_TRUE(w.StatusBar1->currentMessage().isEmpty()) << w.StatusBar1->currentMessage().toStdString();
        prompts.shown.clear();
    }
}

TEST_F(MainWindowTest, TheDeviceEditorRefusesWhatIsNotOneHost)
{
    TFormMain& w = open();
    // An empty messagePart means the host is accepted. Otherwise the status must contain that
    // text, and the typed host stays in the field.
    const struct {
        const char* host;
        const char* messagePart;  // empty: added
    } cases[] = {
        {"gate 1", "must not hold blanks"},
        {"gate-1:0", "from 1 to 65535"},
        {"gate-1:65536", "from 1 to 65535"},
        {"gate-1 gate-2", "must not hold blanks"},
        {"gate-1,gate-2", "one host"},
        {"gate-1:8080", ""},
    };
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        w.PanelRight->EditHost->setText(QLatin1String(c.host));
        w.PanelRight->EditUsername->setText(QStringLiteral("admin"));
        w.PanelRight->EditPassword->setText(QStringLiteral("pw"));
        w.PanelRight->btnHostAdd->click();
        if (*c.messagePart) {
            EXPECT_TRUE(w.StatusBar1->currentMessage().contains(QLatin1String(c.messagePart)))
                << w.StatusBar1->currentMessage().toStdString();
            // What was typed stays to be put right.
            EXPECT_EQ(w.PanelRight->EditHost->text(), QLatin1String(c.host));
        } else {
            ++added;
        }
        // `added` counts only accepted cases, so the list grows by one only for gate-1:8080.
        EXPECT_EQ(hosts().count(), added);
    }
}

TEST_F(MainWindowTest, TheDeviceListShowsUserNamesBesideTheHosts)
{
    TFormMain& w = open();
    addHost(QStringLiteral("gate-1"), QStringLiteral("operator7"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeView* view = w.PanelRight->HostList1;
    QHeaderView* header = view->header();
    EXPECT_FALSE(header->isSectionHidden(1));
    // Column 1 is shown, at least as wide as "operator7", and ends within the viewport. Column 2,
    // for passwords, has zero width.
    EXPECT_GE(header->sectionSize(1), view->fontMetrics().horizontalAdvance(QStringLiteral("operator7")));
    // Within the list's width, beside the host names; the password column stays out of sight.
    EXPECT_LE(header->sectionViewportPosition(1) + header->sectionSize(1), view->viewport()->width());
    EXPECT_EQ(header->sectionSize(2), 0);
}

TEST_F(MainWindowTest, TheHeaderShowsTheSortAndTheMenuSortsFromTheKeyboard)
{
    TFormMain& w = open();
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    for (const char* p : {"CC3", "AA1", "BB2"})
        list(1).append(QString::fromLatin1(p), QString());
    // Page 1 gets CC3, AA1 and BB2 in that order; before any sort, the arrow sits on section 0,
    // the row number.
    w.UpdateUI();
    QHeaderView* header = w.PlateLists->view(1)->header();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);

    // Each step triggers a menu item, then checks the first plate and where the arrow points.
    // Sorting by plate twice reverses the order; sorting by row brings back insertion order, with
    // CC3 first.
    const struct {
        const char* what;
        QAction* MainActions::*action;
        int section;
        Qt::SortOrder order;
        const char* first;
    } steps[] = {
        {"by plate", &MainActions::mnuPlateSortPlate, 1, Qt::AscendingOrder, "AA1"},
        {"by plate again: the other way", &MainActions::mnuPlateSortPlate, 1, Qt::DescendingOrder, "CC3"},
        {"by row number", &MainActions::mnuPlateSortRow, 0, Qt::AscendingOrder, "CC3"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE((w.Actions->*s.action)->isEnabled());
        (w.Actions->*s.action)->trigger();
        EXPECT_EQ(list(1).cell(0, 1), QLatin1String(s.first));
        EXPECT_EQ(header->sortIndicatorSection(), s.section);
        EXPECT_EQ(header->sortIndicatorOrder(), s.order);
    }
    // Undo puts back the order and the arrow with it.
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The sort items are in the Plates menu, reached from the keyboard as every menu is.
    EXPECT_TRUE(w.Menus->mnuPlate->actions().contains(w.Actions->mnuPlateSortSecond));
}

TEST_F(MainWindowTest, TheDeviceSelectionIsKeptAcrossStarts)
{
    open();
    for (const char* host : {"gate-1", "gate-2", "gate-3"})
        addHost(QString::fromLatin1(host));
    hosts().deselectAll();
    hosts().setSelected(0, true);
    hosts().setSelected(2, true);
    // Closing saves the selection. Resetting the pointer destroys the window, so the next open()
    // builds a new one from what was saved.
    ASSERT_TRUE(form->close());  // saves
    form.reset();

    open();
    ASSERT_EQ(hosts().count(), 3);
    EXPECT_EQ(hosts().selectedRows(), (std::vector<int>{0, 2}));
    // Rows 0 and 2 come back selected, and the status bar counts 2 of 3 as the send target.
    EXPECT_EQ(form->StatusBar1->lblSendTarget->text(), QStringLiteral("Send to 2 of 3 devices"));

    // All of them selected again: the next start selects all, as it always did.
    hosts().selectAll();
    ASSERT_TRUE(form->close());
    form.reset();
    open();
    EXPECT_EQ(hosts().selectedCount(), 3);
}

TEST_F(MainWindowTest, ASplitterGivesTheListsTheRoomOfTheEditor)
{
    TFormMain& w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(800, 600);
    (void)QTest::qWaitFor([&w] { return w.width() == 800; }, 5000);
    // The plate lists' parent must be a vertical splitter, with the editor on top and the lists
    // below.
    auto* splitter = qobject_cast<QSplitter*>(w.PlateLists->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(splitter->indexOf(w.PageControlEditPlate), 0);
    EXPECT_EQ(splitter->indexOf(w.PlateLists), 1);
    // The editor starts at its full height, its button on its page.
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    w.UpdateUI();
    QApplication::processEvents();
    // On page 1, btnAdd2 must lie wholly within its page, so the editor starts tall enough for its
    // button.
    EXPECT_TRUE(w.PageControlEditPlate->tsEditPlateList->rect().contains(w.PageControlEditPlate->btnAdd2->geometry()));

    const int listsBefore = w.PlateLists->height();
    // Shrinking the editor to 40 pixels must give the lists at least 150 more pixels.
    splitter->setSizes({40, splitter->height()});
    QApplication::processEvents();
    EXPECT_GE(w.PlateLists->height(), listsBefore + 150);
    // Growing the window later gives the room to the lists, not to the editor.
    const int editor = w.PageControlEditPlate->height();
    w.resize(800, 700);
    (void)QTest::qWaitFor([&w] { return w.height() == 700; }, 5000);
    QApplication::processEvents();
    // Making the window 100 pixels taller leaves the editor's height unchanged, so all the extra
    // height goes to the lists.
    EXPECT_EQ(w.PageControlEditPlate->height(), editor);
}

TEST_F(MainWindowTest, TheImportFileDialogIsTitledImport)
{
    TFormMain& w = open();
    QString importTitle;
    QString openTitle;
    // The timer fires inside the file dialog's own event loop, since trigger() blocks while the
    // dialog is open. It waits for the dialog, records its title and rejects it so trigger()
    // returns.
    auto closeNextFileDialog = [](QString* title) {
        QTimer::singleShot(0, [title] {
            (void)QTest::qWaitFor(
                [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10000);
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                *title = dialog->windowTitle();
                dialog->reject();
            }
        });
    };
    closeNextFileDialog(&importTitle);
    w.Actions->mnuFileImport->trigger();
    EXPECT_EQ(importTitle, QStringLiteral("Import"));
    closeNextFileDialog(&openTitle);
    w.Actions->mnuFileOpen->trigger();
    EXPECT_EQ(openTitle, QStringLiteral("Open"));
}

TEST_F(MainWindowTest, LabelsAndCaptionsAreShownWhole)
{
    TFormMain& w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Pages 0 and 1, with chkAlways unchecked. Visible labels and check boxes with text are
    // checked, except those named lbl…
    for (int page : {0, 1}) {
        w.PlateLists->PageControlPlateList->setCurrentIndex(page);
        w.PageControlEditPlate->chkAlways->setChecked(false);
        w.UpdateUI();
        QApplication::processEvents();
        for (QWidget* widget : w.findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(widget);
            auto* box = qobject_cast<QCheckBox*>(widget);
            if ((!label && !box) || !widget->isVisible() || widget->objectName().startsWith(QStringLiteral("lbl")))
                continue;
            const QString text = label ? label->text() : box->text();
            if (text.isEmpty())
                continue;
            SCOPED_TRACE(widget->objectName().toStdString() + " \"" + text.toStdString() + "\"");
            // Each control must be as wide as its size hint and as tall as a line of its font, so
            // its text is not cut.
            EXPECT_GE(widget->width(), widget->sizeHint().width());
            EXPECT_GE(widget->height(), widget->fontMetrics().height());
            // No sibling control lies over it.
            for (QObject* o : widget->parentWidget()->children()) {
                auto* sibling = qobject_cast<QWidget*>(o);
                // Label siblings are skipped; every other visible sibling must not overlap the
                // control.
                if (!sibling || sibling == widget || !sibling->isVisible() || qobject_cast<QLabel*>(sibling))
                    continue;
                EXPECT_FALSE(widget->geometry().intersects(sibling->geometry())) << sibling->objectName().toStdString();
            }
        }
    }
}

TEST_F(MainWindowTest, ClosingTheWindowDuringASendAsksWhetherToCancelIt)
{
    open();
    EmulatorConfig config;
    config.password = "pw";
    // stallFile names wiegandlist.txt for the emulator, and the timer waits for the progress box
    // at the first download, so the send is still running when the window is closed.
    config.stallFile = "wiegandlist.txt";
    DeviceEmulator camera(config);
    ASSERT_TRUE(camera.start());
    addHost(QString::fromStdString(camera.hostText()));
    form->show();

    std::vector<bool> stillRunning;
    // btnSendClick blocks, so this runs inside the send's event loop. If no progress box appears,
    // stillRunning stays empty and the comparison below fails.
    QTimer::singleShot(0, form.get(), [&] {
        TransferDialog* const box = WaitForProgressBoxAtFirstDownload();
        if (!box)
            return;
        prompts.answer = false;  // "No": the send goes on, the window stays
        form->close();
        // After "No", no cancel is requested and the window stays visible. After "Yes",
        // cancelRequested turns true, recorded as false.
        stillRunning.push_back(!box->cancelRequested() && form->isVisible());
        prompts.answer = true;  // "Yes": cancelled, and the window closes once it has stopped
        form->close();
        stillRunning.push_back(!box->cancelRequested());
    });
    form->Transfers->btnSendClick();
    EXPECT_EQ(stillRunning, (std::vector<bool>{true, false}));
    std::vector<QString> questions;
    for (const auto& s : prompts.shown)
        if (s.kind == QLatin1String("confirm"))
            questions.push_back(s.text);
    // Both close attempts asked. Every recorded prompt is a confirmation, so no summary or error
    // box followed the send.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(
        questions[0], QStringLiteral("A transfer is under way. Cancel it and close the window once it has stopped?"));
    // No summary waits for a window that is closing.
    for (const auto& s : prompts.shown)
        EXPECT_EQ(s.kind, QStringLiteral("confirm")) << s.text.toStdString();
    // The window disappears only once the cancelled send has stopped, so this waits up to 10
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 10000));
}
