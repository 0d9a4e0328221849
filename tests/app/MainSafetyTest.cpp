// The window before a send: the Transfer menu's preview, keeping and check items, and restoring a
// kept copy, against emulated cameras.

#include "CameraWindowTest.h"
#include "DeviceEmulator.h"
#include "app/SendPreviewDialog.h"
#include "app/WindowWorkspace.h"
#include "device/CameraBackup.h"
#include "device/SendPreview.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <sys/stat.h>

namespace {

class SafetyWindowTest : public CameraWindowTest
{
protected:
    // Builds the host record for an emulated camera from its host text, the fixed user "admin" and
    // kPassword; tests call it again wherever they need only the hostname.
    static THostInfo device(const DeviceEmulator& cam)
    {
        return {QString::fromStdString(cam.hostText()), QStringLiteral("admin"), QLatin1String(kPassword)};
    }
    // Finds an action by object name among the window's children and returns null when none has
    // that name, which is why each lookup below is asserted before use.
    QAction* action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
};

TEST_F(SafetyWindowTest, TransferMenuHoldsThePreviewRestoreAndTheTwoOptionsOnByDefault)
{
    open();
    QMenu* transfer = form->findChild<QMenu*>(QStringLiteral("mnuTransfer"));
    ASSERT_NE(transfer, nullptr);
    // Each pair is an object name with its expected caption. All four must exist, carry that text
    // and sit in the Transfer menu itself, not only somewhere in the window.
    const std::pair<const char*, const char*> items[] = {{"mnuPreviewSend", "Preview send..."},
        {"mnuRestoreCamera", "Restore camera..."}, {"mnuKeepCameraLists", "Keep camera lists before sending"},
        {"mnuCheckAfterSend", "Check lists after sending"}};
    for (const auto& [name, caption] : items) {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), QLatin1String(caption));
        EXPECT_TRUE(transfer->actions().contains(a)) << name;
    }
    EXPECT_TRUE(action("mnuKeepCameraLists")->isCheckable());
    EXPECT_TRUE(action("mnuKeepCameraLists")->isChecked());
    EXPECT_TRUE(action("mnuCheckAfterSend")->isChecked());
    // Triggering a checked checkable action unchecks it. The workspace options and the Cameras
    // send options must both follow, and the other option must stay on.
    action("mnuKeepCameraLists")->trigger();
    EXPECT_FALSE(form->workspace().options().keepCameraLists);
    EXPECT_TRUE(form->workspace().options().checkAfterSend);
    EXPECT_FALSE(form->Cameras->sendSafetyOptions().keep);
    action("mnuCheckAfterSend")->trigger();
    EXPECT_FALSE(form->Cameras->sendSafetyOptions().checkAfterSend);
}

TEST_F(SafetyWindowTest, SendKeepsTheCamerasListsAndRestoreSendsThemBack)
{
    DeviceEmulator& cam = camera();
    // The camera starts with lists of its own: white.txt with one entry carrying dates and times,
    // and a wiegandlist.txt. The restore must bring both back byte for byte.
    cam.setList("white.txt", "OLD1\r\nOLD2;01.01.2024-31.12.2024;00:00-23:59\r\n");
    cam.setList("wiegandlist.txt", "W1$5\r\n");
    open();
    addHost(device(cam).hostname, QStringLiteral("admin"), QLatin1String(kPassword));
    form->Plates->AddOrUpdatePlate(form->GetListByPage(1), QStringLiteral("NEW1"), QString(), false);
    // Page 1's only plate NEW1 replaces the camera's white.txt. With keeping on by default, this
    // one send leaves exactly one kept copy for this host.
    ASSERT_TRUE(form->Transfers->SendToDevice(device(cam)));
    EXPECT_EQ(cam.list("white.txt"), "NEW1\r\n");

    const QString state = form->workspace().stateFolder();
    const QStringList copies = CameraCopies(state, device(cam).hostname);
    ASSERT_EQ(copies.size(), 1);

    // A "No" at the confirmation makes restoreCamera return false and sends nothing, so white.txt
    // still holds what the send wrote.
    prompts.answer = false;
    EXPECT_FALSE(form->Cameras->restoreCamera(device(cam), copies.front()));
    EXPECT_EQ(cam.list("white.txt"), "NEW1\r\n");
    ASSERT_EQ(prompts.shown.back().kind, "confirm");

    prompts.answer = true;
    // With "Yes" the kept lists go back unchanged, and an information box, not an error, ends the
    // restore.
    EXPECT_TRUE(form->Cameras->restoreCamera(device(cam), copies.front()));
    EXPECT_EQ(cam.list("white.txt"), "OLD1\r\nOLD2;01.01.2024-31.12.2024;00:00-23:59\r\n");
    EXPECT_EQ(cam.list("wiegandlist.txt"), "W1$5\r\n");
    EXPECT_EQ(prompts.shown.back().kind, "information");
}

TEST_F(SafetyWindowTest, TheRestoreConfirmationCountsEachListInTheCopyAndOnTheCameraNow)
{
    DeviceEmulator& cam = camera();
    cam.setList("white.txt", "OLD1\r\nOLD2\r\n");
    open();
    addHost(device(cam).hostname, QStringLiteral("admin"), QLatin1String(kPassword));
    form->Plates->AddOrUpdatePlate(form->GetListByPage(1), QStringLiteral("NEW1"), QString(), false);
    ASSERT_TRUE(form->Transfers->SendToDevice(device(cam)));
    // The status bar tells the space the copies take.
    EXPECT_TRUE(form->StatusBar1->currentMessage().startsWith(QStringLiteral("Camera copies: 1 copy of 1 camera, ")))
        << form->StatusBar1->currentMessage().toStdString();
    const QStringList copies = CameraCopies(form->workspace().stateFolder(), device(cam).hostname);
    ASSERT_EQ(copies.size(), 1);

    prompts.answer = false;
    EXPECT_FALSE(form->Cameras->restoreCamera(device(cam), copies.front()));
    ASSERT_EQ(prompts.shown.back().kind, "confirm");
    const QString& text = prompts.shown.back().text;
    // Worked counts: the copy holds OLD1 and OLD2, so 2 entries; the send left NEW1 alone on the
    // camera, so 1. wiegandlist.txt was never set on the camera, giving 0 and 0.
    EXPECT_TRUE(text.contains(QStringLiteral("white.txt: 2 entries in the copy, 1 on the camera now")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("wiegandlist.txt: 0 entries in the copy, 0 on the camera now")))
        << text.toStdString();
}

TEST_F(SafetyWindowTest, ACopyThatIsNotRegularFilesIsRefusedWithoutWaitingOnIt)
{
    DeviceEmulator& cam = camera();
    cam.setList("white.txt", "OLD1\r\n");
    open();
    addHost(device(cam).hostname, QStringLiteral("admin"), QLatin1String(kPassword));
    // No plate is added, so the send only serves to create a kept copy whose white.txt holds OLD1.
    ASSERT_TRUE(form->Transfers->SendToDevice(device(cam)));
    const QString state = form->workspace().stateFolder();
    const QStringList copies = CameraCopies(state, device(cam).hostname);
    ASSERT_EQ(copies.size(), 1);
    // A FIFO in place of a list file: opening it for reading would wait for a writer for ever.
    const QString file = CameraCopiesFolder(state, device(cam).hostname) + u'/' + copies.front() + "/white.txt";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // Old requests are dropped so the PUT check at the end sees only what the restore itself sent.
    cam.clearRequests();
    // The answer is yes so that any refusal has to come from the file check, not from a declined
    // confirmation.
    prompts.answer = true;
    EXPECT_FALSE(form->Cameras->restoreCamera(device(cam), copies.front()));
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().kind, "error");
    EXPECT_TRUE(prompts.shown.back().text.contains(QStringLiteral("not a regular file")))
        << prompts.shown.back().text.toStdString();
    for (const ReceivedRequest& r : cam.requests())
        EXPECT_NE(r.method, "PUT") << r.path;
}

TEST_F(SafetyWindowTest, PreviewCountsPerCameraAndListAndShowsTheEntries)
{
    DeviceEmulator& differing = camera();
    DeviceEmulator& same = camera();
    // The first camera differs from the window in three ways: GONE only on the camera, NEW only in
    // the window, and B1 with a later end date.
    differing.setList("white.txt", "KEEP\r\nGONE\r\n");
    differing.setList("black.txt", "B1;01.01.2024-31.12.2030;00:00-23:59\r\n");
    same.setList("white.txt", "KEEP\r\nNEW\r\n");
    same.setList("black.txt", "B1;01.01.2024-31.12.2024;00:00-23:59\r\n");
    open();
    // Page 1 gets KEEP and NEW, page 2 gets B1 with the 2024 dates. The second camera already
    // holds exactly these, and page 0 stays empty in the window and on both cameras.
    form->Plates->AddOrUpdatePlate(form->GetListByPage(1), QStringLiteral("KEEP"), QString(), false);
    form->Plates->AddOrUpdatePlate(form->GetListByPage(1), QStringLiteral("NEW"), QString(), false);
    form->Plates->AddOrUpdatePlate(
        form->GetListByPage(2), QStringLiteral("B1"), QStringLiteral("01.01.2024-31.12.2024;00:00-23:59"), false);

    // One result per camera, in the order given. The difference is indexed by page: page 1 gives
    // one added and one removed, page 2 one changed, page 0 nothing.
    const std::vector<DevicePreview> p = form->Cameras->previewSend({device(differing), device(same)}, true);
    ASSERT_EQ(p.size(), 2u);
    ASSERT_TRUE(p[0].ok);
    EXPECT_EQ(p[0].difference[1].added, 1);
    EXPECT_EQ(p[0].difference[1].removed, 1);
    EXPECT_EQ(p[0].difference[2].changed, 1);
    EXPECT_TRUE(p[0].difference[0].identical);
    ASSERT_TRUE(p[1].ok);
    EXPECT_TRUE(IsIdentical(p[1].difference));
    // A preview only reads; the differing camera must not have received any PUT.
    for (const ReceivedRequest& r : differing.requests())
        EXPECT_NE(r.method, "PUT");

    SendPreviewDialog dialog(form.get(), {device(differing).hostname, device(same).hostname}, p);
    // Entry lines take a camera index and a page. Added entries show "+", removed ones "-", and a
    // changed one shows "~ old -> new". The identical camera shows no lines.
    EXPECT_EQ(dialog.entryLines(0, 1), (QStringList{"+ NEW", "- GONE"}));
    EXPECT_EQ(dialog.entryLines(0, 2),
        QStringList{"~ B1;01.01.2024-31.12.2030;00:00-23:59 -> B1;01.01.2024-31.12.2024;00:00-23:59"});
    EXPECT_TRUE(dialog.entryLines(1, 1).isEmpty());
}

}  // namespace
