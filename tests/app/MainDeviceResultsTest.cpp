// What a send leaves on the device list and in the log: a camera left with a mix of lists, failure
// marks that stay until the device's next send or receive, the error box's three answers and
// "Continue past errors" in the Transfer menu, and the log without the time a box waited.

#include "CameraWindowTest.h"
#include "DeviceEmulator.h"
#include "app/ShownListModel.h"
#include "app/TransferLogDialog.h"
#include "common/DeadPort.h"
#include "storage/DeviceResults.h"
#include "storage/TransferLog.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <thread>

namespace {

// Helpers over the camera fixture for the device list. They add a device with fixed credentials,
// set an emulator's upload failure, read a row's stored result, background colour or shown text,
// select one row through the view, and find an action by object name.
class DeviceResultsWindowTest : public CameraWindowTest
{
protected:
    void addDevice(const QString& hostName) { addHost(hostName, QStringLiteral("admin"), QLatin1String(kPassword)); }
    // Copies the config, changes only failUpload and writes it back, so the emulator's other
    // settings stay as they were.
    static void setUploadFailure(DeviceEmulator& cam, const char* file)
    {
        EmulatorConfig c = cam.config();
        c.failUpload = file;
        cam.setConfig(c);
    }
    // Looks the result up by the host name in column 0 of the row; the tests treat nullptr as "no
    // result recorded".
    const DeviceResult* result(int row) const { return form->Devices->results().find(form->hostModel().cell(row, 0)); }
    QColor background(int row)
    {
        const QVariant brush = hosts().data(hosts().index(row, 0), Qt::BackgroundRole);
        // A row with no background role gives an invalid QColor, so QColor() in a check means an
        // uncoloured row.
        return brush.isValid() ? brush.value<QBrush>().color() : QColor();
    }
    QString shown(int row, int column, int role = Qt::DisplayRole)
    {
        return hosts().data(hosts().index(row, column), role).toString();
    }
    void selectOnly(int row)
    {
        // ClearAndSelect through the view's selection model acts like a plain click: only this row
        // stays selected.
        form->PanelRight->HostList1->selectionModel()->select(
            hosts().index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // findChild searches the form's child objects by object name and gives nullptr when none
    // matches.
    QAction* action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
};

// The emulator fails the upload of white.txt, so only wiegandlist.txt is replaced before the send
// stops, and the mix note names what was and was not replaced. Mark 1, the stored mix text, the
// mixed background and the tooltip all survive a close and reopen. A send that fails at login and
// a successful receive both leave the mix. Only a send that writes all four files clears it and
// gives the ok colour.
TEST_F(DeviceResultsWindowTest, ASendStoppedMidwayLeavesAMixMarkThatOutlivesARestartUntilAFullSend)
{
    DeviceEmulator& cam = camera([](EmulatorConfig& c) { c.failUpload = "white.txt"; });
    cam.setList("white.txt", "OLD1\r\n");
    open();
    addDevice(host(cam));
    form->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    form->Plates->AddOrUpdatePlate(&list(1), QStringLiteral("NEW1"), QString(), false);
    form->Transfers->btnSendClick();

    const QString failure = QStringLiteral("failed to write white.txt: the camera answered HTTP 500");
    const QString mix = QStringLiteral("wiegandlist.txt was already replaced, white.txt, black.txt and ignore.txt "
                                       "were not: the camera holds a mix.");
    // Two prompts: the error box for the failure, then the summary, whose lines are split by bare
    // carriage returns.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text,
        QStringLiteral("Failed to send to:\r\r+ %1 - %2; %3 Restore camera... puts back what it held.\r\r\r")
            .arg(host(cam), failure, mix));
    // The camera now holds the new wiegand list next to the old white list, which is the mix the
    // note describes.
    EXPECT_EQ(cam.list("wiegandlist.txt"), "AB12$7\r\n");
    EXPECT_EQ(cam.list("white.txt"), "OLD1\r\n");
    const std::vector<TransferLogEntry> log = TransferLog(stateFolder()).entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, failure + QLatin1String("; ") + mix);

    EXPECT_EQ(hosts().mark(0), 1);
    ASSERT_NE(result(0), nullptr);
    EXPECT_EQ(result(0)->mix, mix);
    EXPECT_EQ(background(0), ShownListModel::MixedColour(true));
    EXPECT_TRUE(shown(0, ShownListModel::kLastResultColumn).startsWith(QStringLiteral("send failed ")));
    EXPECT_TRUE(shown(0, 0, Qt::ToolTipRole).contains(mix));

    // A restart: the mark is read back with the device list (the settings file stays as it was).
    ASSERT_TRUE(form->close());
    form.reset();
    prompts.shown.clear();
    open();
    ASSERT_EQ(hosts().count(), 1);
    EXPECT_EQ(hosts().mark(0), 1);
    ASSERT_NE(result(0), nullptr);
    EXPECT_EQ(result(0)->mix, mix);
    EXPECT_EQ(background(0), ShownListModel::MixedColour(true));

    // A send that writes nothing, and a receive, leave the camera as mixed as it was.
    EmulatorConfig refuse = cam.config();
    refuse.failLogin = true;
    refuse.failUpload.clear();
    cam.setConfig(refuse);
    form->Transfers->btnSendClick();
    EXPECT_EQ(result(0)->mix, mix);
    refuse.failLogin = false;
    cam.setConfig(refuse);
    form->Transfers->btnReceiveClick();
    ASSERT_TRUE(result(0)->ok);
    EXPECT_EQ(result(0)->action, "receive");
    EXPECT_EQ(result(0)->mix, mix);
    EXPECT_EQ(hosts().mark(0), 1);

    // All four written: the mix is over.
    form->Transfers->btnSendClick();
    EXPECT_EQ(cam.list("white.txt"), "OLD1\r\n") << "the receive took the camera's lists";
    EXPECT_TRUE(result(0)->ok);
    EXPECT_FALSE(result(0)->mixed());
    EXPECT_EQ(hosts().mark(0), 0);
    EXPECT_EQ(background(0), QColor(100, 255, 100));
    ASSERT_TRUE(form->close());
    form.reset();
    open();
    EXPECT_EQ(hosts().mark(0), 0);
    EXPECT_FALSE(result(0)->mixed());
}

// Results live in a file in the state folder that RecordDeviceResults also writes to. The entries
// recorded there for cam-elsewhere and cam-third survive the window's own send to the first
// device. Deleting that device removes only its entry, and clearing the device list removes the
// rest.
TEST_F(DeviceResultsWindowTest, ResultsTheCommandLineRecordedStayAndADeletedDeviceTakesItsResultAlong)
{
    DeviceEmulator& cam = camera();
    open();
    addDevice(host(cam));
    addDevice(QStringLiteral("cam-elsewhere"));
    addDevice(QStringLiteral("cam-third"));
    // Meanwhile the command line's send recorded another device.
    DeviceResult elsewhere;
    elsewhere.time = QDateTime::currentDateTime();
    elsewhere.action = QStringLiteral("send");
    elsewhere.text = QStringLiteral("failed to login admin: the camera refused the user name or password");
    ASSERT_TRUE(RecordDeviceResults(stateFolder(), {{QStringLiteral("cam-elsewhere"), elsewhere}}));
    ASSERT_TRUE(RecordDeviceResults(stateFolder(), {{QStringLiteral("cam-third"), elsewhere}}));

    selectOnly(0);
    form->Transfers->btnSendClick();
    // Loads a new DeviceResults on each call and copies the found result out, so each check sees
    // what is in the file at that moment, not form->Devices->results().
    const auto inFile = [&](const QString& name) {
        DeviceResults file(stateFolder());
        EXPECT_TRUE(file.load());
        const DeviceResult* r = file.find(name);
        return r ? std::optional<DeviceResult>(*r) : std::nullopt;
    };
    ASSERT_TRUE(inFile(host(cam)));
    EXPECT_TRUE(inFile(host(cam))->ok);
    ASSERT_TRUE(inFile(QStringLiteral("cam-elsewhere")));
    EXPECT_EQ(inFile(QStringLiteral("cam-elsewhere"))->text, elsewhere.text);

    // Devices > Delete selected: the device's result leaves the file, the others' stay.
    selectOnly(0);
    form->Devices->mnuHostDeleteSelectionClick();
    ASSERT_EQ(hosts().count(), 2);
    EXPECT_FALSE(inFile(host(cam)));
    EXPECT_TRUE(inFile(QStringLiteral("cam-elsewhere")));
    EXPECT_TRUE(inFile(QStringLiteral("cam-third")));
    // Clear list: none is left.
    prompts.answer = true;
    form->Devices->mnuHostClearClick();
    ASSERT_EQ(hosts().count(), 0);
    EXPECT_FALSE(inFile(QStringLiteral("cam-elsewhere")));
    EXPECT_FALSE(inFile(QStringLiteral("cam-third")));
}

// With continuePastErrors on, one send runs through a refusing device and a good one with no error
// box. Row 0 gets mark 1 and a last result starting "send failed " and ending with the reason; row
// 1 gets "send ok ". Clicks, Add / update, Select all and a send to another device all keep the
// mark. Only the device's own next successful send clears it.
TEST_F(DeviceResultsWindowTest, FailureMarksStayWhateverIsClickedUntilTheDevicesNextSendOrReceive)
{
    DeviceEmulator& refusing = camera([](EmulatorConfig& c) { c.failLogin = true; });
    DeviceEmulator& good = camera();
    open();
    addDevice(host(refusing));
    addDevice(host(good));
    form->workspace().options().continuePastErrors = true;
    form->Transfers->btnSendClick();
    ASSERT_EQ(hosts().mark(0), 1);
    const QString reason = QStringLiteral("failed to login admin: the camera refused the user name or password");
    EXPECT_TRUE(shown(0, ShownListModel::kLastResultColumn).startsWith(QStringLiteral("send failed ")));
    EXPECT_TRUE(shown(0, ShownListModel::kLastResultColumn).endsWith(reason));
    EXPECT_TRUE(shown(0, 0, Qt::ToolTipRole).contains(reason));
    EXPECT_TRUE(shown(1, ShownListModel::kLastResultColumn).startsWith(QStringLiteral("send ok ")));
    EXPECT_EQ(hosts().headerData(ShownListModel::kLastResultColumn, Qt::Horizontal).toString(), "Last result");

    // Clicks on the devices, the device editor's "Add / update" and Select all leave it.
    selectOnly(1);
    selectOnly(0);
    selectOnly(1);
    form->PanelRight->EditHost->setText(QStringLiteral("cam3"));
    form->PanelRight->EditUsername->setText(QStringLiteral("admin"));
    form->PanelRight->EditPassword->setText(QStringLiteral("pw"));
    // This adds cam3 as row 2, which has no result and so stays uncoloured.
    form->Devices->btnHostAddClick();
    form->Devices->mnuHostSelectAllClick();
    // Row 1 is selected last, so the next send goes only to the good device and row 0 stays
    // unselected, hence the paler colour.
    selectOnly(1);
    EXPECT_EQ(hosts().mark(0), 1);
    // Unselected, it is still red (paler); selected, red.
    EXPECT_EQ(background(0), ShownListModel::FailedColour(false));
    EXPECT_EQ(background(2), QColor()) << "an unselected device that did not fail has no colour";

    // A send to another device leaves it too.
    form->Transfers->btnSendClick();
    EXPECT_EQ(hosts().mark(0), 1);

    // The painted rows, with the focus elsewhere: failed red whether selected or not.
    form->show();
    form->PanelCenter->btnSend->setFocus();
    QTreeView* view = form->PanelRight->HostList1;
    // Grabs the viewport and samples the pixel 4 pixels inside the row's right edge at the row's
    // vertical centre, giving the colour actually painted.
    const auto paintedAt = [&](int row) {
        QApplication::processEvents();
        const QImage image = view->viewport()->grab().toImage();
        const QRect r = view->visualRect(hosts().index(row, 0));
        return QColor(image.pixel(r.right() - 4, r.center().y()));
    };
    EXPECT_EQ(paintedAt(0), ShownListModel::FailedColour(false));
    // A row with no result paints the palette's Base colour.
    EXPECT_EQ(paintedAt(2), view->palette().color(QPalette::Base));
    // Once selected, row 0 must paint the stronger failed colour even though the focus is on
    // btnSend.
    hosts().setSelected(0, true);
    EXPECT_EQ(paintedAt(0), ShownListModel::FailedColour(true));
    const QLabel* legend = form->PanelRight->lblDeviceLegend;
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_TRUE(legend->text().contains(QStringLiteral(" failed")));
    // QColor::name gives the colour as #rrggbb, so the legend text must embed the mixed colour in
    // that form.
    EXPECT_TRUE(legend->text().contains(ShownListModel::MixedColour(true).name()));

    // Its own next send ends it.
    EmulatorConfig mended = refusing.config();
    mended.failLogin = false;
    refusing.setConfig(mended);
    selectOnly(0);
    form->Transfers->btnSendClick();
    EXPECT_EQ(hosts().mark(0), 0);
    EXPECT_TRUE(shown(0, ShownListModel::kLastResultColumn).startsWith(QStringLiteral("send ok ")));
}

// The Transfer menu's checkable item and the workspace option are one setting. Triggering it turns
// continuePastErrors on, and a send with a failing device then shows only the summary. Triggering
// it again turns the option off, and the same send shows an error box plus the summary, 2 prompts.
// The check mark follows the option both times.
TEST_F(DeviceResultsWindowTest, ContinuePastErrorsIsAlsoInTheTransferMenuTheSameSetting)
{
    // A send to dead.host() fails, which gives the error box that the prompt counts below depend
    // on.
    DeadPort dead;
    DeviceEmulator& good = camera();
    open();
    QAction* item = action("mnuContinuePastErrors");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Continue past errors");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(form->Menus->mnuTransfer->actions().contains(item));

    item->trigger();
    EXPECT_TRUE(form->workspace().options().continuePastErrors);
    addDevice(dead.host());
    addDevice(host(good));
    form->Transfers->btnSendClick();
    ASSERT_EQ(prompts.shown.size(), 1u) << "no error box, only the summary";
    EXPECT_TRUE(item->isChecked());

    item->trigger();
    EXPECT_FALSE(form->workspace().options().continuePastErrors);
    prompts.shown.clear();
    form->Transfers->btnSendClick();
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_FALSE(item->isChecked());
}

// There are two failing devices, then the good one. Continue shows a box for each failure (2) and
// still sends to the good one. Continue past all errors shows only the first box. Stop shows one
// box and lists the second and the good device as not sent. An answer lasts only for its own send,
// so the saved option and the menu check stay off.
TEST_F(DeviceResultsWindowTest, TheErrorBoxAnswersContinueContinuePastAllErrorsOrStop)
{
    struct Case {
        const char* name;
        UserPrompts::ErrorAnswer answer;
        size_t boxes;   // error boxes before the summary
        bool goodSent;  // the last device got the lists
    };
    const Case cases[] = {
        {"Continue", UserPrompts::ErrorAnswer::Continue, 2, true},
        {"Continue past all errors", UserPrompts::ErrorAnswer::ContinueAll, 1, true},
        {"Stop", UserPrompts::ErrorAnswer::Stop, 1, false},
    };
    DeadPort first;
    DeadPort second;
    DeviceEmulator& good = camera();
    open();
    addDevice(first.host());
    addDevice(second.host());
    addDevice(host(good));
    form->Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared each round, so an empty requests() means this round's send never
        // reached the good camera.
        good.clearRequests();
        prompts.shown.clear();
        prompts.errorAnswer = c.answer;
        hosts().selectAll();
        form->Transfers->btnSendClick();
        // boxes plus one, because the summary is always the last prompt.
        ASSERT_EQ(prompts.shown.size(), c.boxes + 1);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("Error: ") + first.host()));
        const QString summary = prompts.shown.back().text;
        EXPECT_EQ(!good.requests().empty(), c.goodSent);
        if (c.goodSent) {
            EXPECT_TRUE(summary.endsWith(QStringLiteral("All lists successfully sent to :\r\r+ %1\r").arg(host(good))));
        } else {
            EXPECT_TRUE(summary.endsWith(
                QStringLiteral("Cancelled, not sent to:\r\r+ %1\r+ %2\r").arg(second.host(), host(good))))
                << summary.toStdString();
            // The second device failed in the earlier Continue rounds. Stop keeps it from being
            // tried, so that earlier mark stays.
            EXPECT_EQ(hosts().mark(1), 1) << "not tried: the mark of its last send stays";
        }
        // The answer holds for this send; the setting stays off.
        EXPECT_FALSE(form->workspace().options().continuePastErrors);
        EXPECT_FALSE(action("mnuContinuePastErrors")->isChecked());
    }
}

// onTransferError runs where the error box would wait, and sleeps 1500 ms as an operator reading
// it. Both the log entry's time and the stored result's time must be within 750 ms of the box, so
// both are taken when the failure happens.
TEST_F(DeviceResultsWindowTest, TheLogLeavesOutTheTimeAnErrorBoxWaitedForTheOperator)
{
    constexpr qint64 kReading = 1500;
    DeadPort dead;
    open();
    addDevice(dead.host());
    QDateTime boxShown;
    prompts.onTransferError = [&](const QString&) {
        boxShown = QDateTime::currentDateTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(kReading));
    };
    QElapsedTimer whole;
    whole.start();
    form->Transfers->btnSendClick();
    const qint64 total = whole.elapsed();
    ASSERT_TRUE(boxShown.isValid());
    const std::vector<TransferLogEntry> log = TransferLog(stateFolder()).entries();
    ASSERT_EQ(log.size(), 1u);
    // For example, a whole send of 1700 ms allows at most 200 ms logged; a duration that counted
    // the 1500 ms wait could not fit.
    EXPECT_LE(log[0].durationMs, total - kReading);
    // Logged as done when the failure came, not when the box was closed.
    EXPECT_LT(boxShown.msecsTo(log[0].time), kReading / 2);
    ASSERT_NE(result(0), nullptr);
    EXPECT_LT(boxShown.msecsTo(result(0)->time), kReading / 2);
}

// Writes three log entries straight into the state folder and opens TransferLogDialog on them. It
// checks the column widths, the host, result and date filters, and the CSV export.
TEST_F(DeviceResultsWindowTest, TheLogDialogFitsItsColumnsFiltersAndExportsCsv)
{
    open();
    const QDateTime day1(QDate(2026, 12, 15), QTime(8, 0, 0));
    const QDateTime day2(QDate(2026, 12, 16), QTime(9, 30, 0));
    std::vector<TransferLogEntry> entries(3);
    entries[0].time = day1;
    entries[0].host = QStringLiteral("cam-1");
    entries[0].ok = true;
    entries[0].entries = {51, 200, 0, 3};
    entries[1].time = day2;
    entries[1].host = QStringLiteral("cam-2");
    entries[1].reason = QStringLiteral("http-status");
    entries[1].text = QStringLiteral("failed to write white.txt: the camera answered HTTP 500; wiegandlist.txt was "
                                     "already replaced, white.txt, black.txt and ignore.txt were not: the camera "
                                     "holds a mix. Restore camera... puts back what it held.");
    entries[2].time = day2.addSecs(60);
    entries[2].host = QStringLiteral("cam-10");
    entries[2].reason = QStringLiteral("unreachable");
    entries[2].text = QStringLiteral("failed to login admin, \"quoted\"");
    for (TransferLogEntry& e : entries) {
        e.direction = QStringLiteral("send");
        e.username = QStringLiteral("admin");
        e.durationMs = 1200;
    }
    ASSERT_TRUE(TransferLog(stateFolder()).append(entries));

    TransferLogDialog dialog(form.get(), stateFolder());
    dialog.show();
    QApplication::processEvents();
    QTreeWidget* list = dialog.TransferLogList1;
    const QHeaderView* header = list->header();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Every column in sight, each but the reason as wide as its texts; the reason cut, whole in its tooltip.
    const int last = list->columnCount() - 1;
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), list->viewport()->width());
    for (int c = 0; c < list->columnCount(); ++c)
        if (c != 5)
            EXPECT_GE(header->sectionSize(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c)) << c;
    EXPECT_TRUE(list->topLevelItem(1)->toolTip(5).endsWith(entries[1].text));

    const auto shownHosts = [&] {
        QStringList hostsShown;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (!list->topLevelItem(i)->isHidden())
                hostsShown.append(list->topLevelItem(i)->text(2));
        return hostsShown;
    };
    // Rows are shown newest first, and column 2 holds the device.
    EXPECT_EQ(shownHosts(), (QStringList{"cam-10", "cam-2", "cam-1"}));
    // The host filter matches parts of names regardless of case: CAM-1 shows cam-10 and cam-1 but
    // not cam-2.
    dialog.EditHostFilter->setText(QStringLiteral("CAM-1"));
    EXPECT_EQ(shownHosts(), (QStringList{"cam-10", "cam-1"}));
    dialog.EditHostFilter->clear();
    // "failed" keeps the two entries whose ok is unset; index 0 then lifts that filter, as the
    // later rows with cam-1 show.
    dialog.cmbResult->setCurrentText(QStringLiteral("failed"));
    EXPECT_EQ(shownHosts(), (QStringList{"cam-10", "cam-2"}));
    dialog.cmbResult->setCurrentIndex(0);
    // An end date on the first day leaves only cam-1. A start and an end on the second day, plus
    // the cam-1 host filter, leave only cam-10.
    dialog.EditDateTo->setDate(day1.date());
    EXPECT_EQ(shownHosts(), (QStringList{"cam-1"}));
    dialog.EditDateTo->setDate(day2.date());
    dialog.EditDateFrom->setDate(day2.date());
    dialog.EditHostFilter->setText(QStringLiteral("cam-1"));
    EXPECT_EQ(shownHosts(), (QStringList{"cam-10"}));

    dialog.EditHostFilter->clear();
    // The export writes to exportPathForTest, inside the fixture's home folder.
    dialog.exportPathForTest = home.path() + QStringLiteral("/log.csv");
    dialog.btnExport->click();
    QFile csv(dialog.exportPathForTest);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Only cam-10 and cam-2 are expected because the start date set above still hides cam-1, so
    // the export writes only the rows still shown. Fields with commas or quotes are wrapped in
    // quotes with inner quotes doubled, Entries stays empty for these entries, 1200 ms reads 1.2
    // s, and lines end in CRLF.
    const QString rows = QStringLiteral(
        "Time,Direction,Device,User name,Result,Reason,Entries,Duration\r\n"
        "2026-12-16 09:31:00,send,cam-10,admin,failed,\"failed to login admin, \"\"quoted\"\"\",,1.2 s\r\n"
        "2026-12-16 09:30:00,send,cam-2,admin,failed,\"%1\",,1.2 s\r\n")
                             .arg(entries[1].text);
    // The file must start with three fixed bytes, followed by the UTF-8 text.
    EXPECT_EQ(csv.readAll(), QByteArray("\xEF\xBB\xBF") + rows.toUtf8());
}

}  // namespace
