// The window's Transfer > "Compare with cameras…": the audit behind the progress box, its table, the
// send to the cameras that differ, and the status bar's notice of the last audit at start.

#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/AuditDialog.h"
#include "device/CameraAudit.h"
#include "storage/TransferLog.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

// The password every emulated camera here accepts, and the one addHost registers them with.
const char* const kPassword = "Audit-Secr3t";

class AuditWindowTest : public MainWindowTest
{
protected:
    // Starts an emulator and seeds its white.txt. failLogin makes it refuse login. The returned
    // reference stays valid as the vector grows, because each emulator is owned by a unique_ptr.
    DeviceEmulator& camera(const std::string& white, bool failLogin = false)
    {
        EmulatorConfig c;
        c.password = kPassword;
        c.failLogin = failLogin;
        m_cameras.push_back(std::make_unique<DeviceEmulator>(c));
        EXPECT_TRUE(m_cameras.back()->start());
        m_cameras.back()->setList("white.txt", white);
        return *m_cameras.back();
    }
    // Counts PUT requests, which are the uploads the camera received.
    static int puts(const DeviceEmulator& cam)
    {
        int n = 0;
        for (const ReceivedRequest& r : cam.requests())
            n += r.method == "PUT" ? 1 : 0;
        return n;
    }
    // Finds the form's actions by objectName.
    QAction* action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }

    std::vector<std::unique_ptr<DeviceEmulator>> m_cameras;
};

// Three cameras: one with the same list as the window, one with two extra plates, and one that
// refuses login.
TEST_F(AuditWindowTest, CompareShowsEachCameraAndSendsToExactlyThoseThatDiffer)
{
    DeviceEmulator& inStep = camera("W1\r\n");
    DeviceEmulator& differs = camera("W1\r\nX1\r\nX2\r\n");
    DeviceEmulator& refuses = camera("W1\r\n", true);
    open();
    QMenu* transfer = form->findChild<QMenu*>(QStringLiteral("mnuTransfer"));
    ASSERT_NE(transfer, nullptr);
    QAction* compare = action("mnuCompareCameras");
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->text(), QStringLiteral("Compare with cameras…"));
    const QList<QAction*> items = transfer->actions();
    // The compare item must sit directly after the mnuPreviewSend item in the Transfer menu.
    EXPECT_EQ(items.indexOf(compare), items.indexOf(action("mnuPreviewSend")) + 1);

    // The window's white list on page 1 holds W1 alone.
    form->Plates->AddOrUpdatePlate(form->GetListByPage(1), QStringLiteral("W1"), QString(), false);
    for (DeviceEmulator* cam : {&inStep, &differs, &refuses})
        addHost(QString::fromStdString(cam->hostText()), QStringLiteral("admin"), QLatin1String(kPassword));
    // None selected: every camera is compared.
    hosts().deselectAll();

    QStringList states;
    QStringList whites;
    // Runs in place of the user while the dialog is open. It reads each row's state (column 1) and
    // white-list summary (column 3), then presses the send-differing button.
    form->Cameras->auditHook = [&](AuditDialog& dialog) {
        for (int row = 0; row < dialog.AuditList1->topLevelItemCount(); ++row) {
            states.append(dialog.AuditList1->topLevelItem(row)->text(1));
            whites.append(dialog.AuditList1->topLevelItem(row)->text(3));
        }
        EXPECT_TRUE(dialog.btnSendDiffering->isEnabled());
        dialog.btnSendDiffering->click();
    };
    compare->trigger();
    EXPECT_EQ(states, (QStringList{"in step", "differs", "failed"}));
    // The differing camera holds X1 and X2 beyond W1, so 0 plates are added, 2 removed and 0
    // changed. The failed camera has no summary.
    EXPECT_EQ(whites, (QStringList{"same", "+0 -2 ~0", ""}));

    // Uploads reached the one that differed only, through the ordinary send (kept, checked).
    EXPECT_EQ(puts(inStep), 0);
    EXPECT_EQ(puts(refuses), 0);
    // Only the differing camera received uploads, and its list ends equal to the window's.
    EXPECT_EQ(puts(differs), 4);
    EXPECT_EQ(differs.list("white.txt"), "W1\r\n");
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().kind, "information");

    // The log: the audit of all three, then the repaired one, all with the audit's time.
    const std::vector<TransferLogEntry> log = TransferLog(form->workspace().stateFolder()).entries();
    QStringList audit;
    for (const TransferLogEntry& e : log)
        if (e.direction == QLatin1String("audit"))
            audit.append(e.resultWord());
    // The three in the order they finished, then the repair.
    ASSERT_EQ(audit.size(), 4);
    EXPECT_EQ(audit.takeLast(), "repaired");
    audit.sort();
    EXPECT_EQ(audit, (QStringList{"differs", "failed", "in-step"}));
    const std::optional<LastAudit> last = FindLastAudit(log);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->cameras, 3);
    // After the repair, the last audit counts no camera as differing.
    EXPECT_EQ(last->differing, 0);
}

TEST_F(AuditWindowTest, AtStartTheStatusBarTellsOfTheLastAuditThatDiffered)
{
    // The log is written before open(), so startup finds it.
    QDir().mkpath(stateFolder());
    const TransferLog log(stateFolder());
    const QDateTime earlier(QDate(2026, 12, 15), QTime(6, 0, 0));
    const QDateTime last(QDate(2026, 12, 16), QTime(6, 0, 0));
    // Builds one audit entry. ok is true only for an in-step result.
    const auto line = [](const QDateTime& time, const char* host, const char* result) {
        TransferLogEntry e;
        e.time = time;
        e.direction = QStringLiteral("audit");
        e.host = QLatin1String(host);
        e.result = QLatin1String(result);
        e.ok = e.result == QLatin1String("in-step");
        return e;
    };
    // Only the latest time counts. Two of its three cameras differ, and the earlier entry is
    // ignored.
    ASSERT_TRUE(log.append({line(earlier, "a", "differs"), line(last, "a", "differs"), line(last, "b", "differs"),
        line(last, "c", "in-step")}));
    open();
    EXPECT_EQ(form->StatusBar1->currentMessage(),
        QStringLiteral("2 cameras differed at the audit of 2026-12-16 06:00; Transfer > Compare with cameras"));
}

TEST_F(AuditWindowTest, AtStartNoNoticeWhenTheLastAuditFoundEveryCameraInStep)
{
    QDir().mkpath(stateFolder());
    TransferLogEntry e;
    e.time = QDateTime(QDate(2026, 12, 15), QTime(6, 0, 0));
    e.direction = QStringLiteral("audit");
    e.host = QStringLiteral("a");
    e.result = QStringLiteral("differs");
    TransferLogEntry now = e;
    now.time = e.time.addDays(1);
    // The latest audit of host a found it in step, so its earlier "differs" result raises no
    // notice.
    now.result = QStringLiteral("in-step");
    now.ok = true;
    ASSERT_TRUE(TransferLog(stateFolder()).append({e, now}));
    open();
    // Prints the unexpected status bar message on failure.
    EXPECT_TRUE(form->StatusBar1->currentMessage().isEmpty()) << form->StatusBar1->currentMessage().toStdString();
}

}  // namespace
