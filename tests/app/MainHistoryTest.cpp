// The change history through the window: each command's records, an entry's "History…", Help >
// "Change history" with its filter and CSV export, and a history that cannot be written.
#include "DeviceEmulator.h"
#include "MainWindowFixture.h"
#include "app/ChangeHistoryDialog.h"
#include "app/HistoryCommands.h"
#include "app/ListEdits.h"
#include "app/WindowJournal.h"
#include "storage/ChangeJournal.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Fixture whose helpers read the change journal back from the state folder as one string per
// record, so a test can compare the exact sequence a command wrote.
class HistoryWindowTest : public MainWindowTest
{
protected:
    // Every record written so far, oldest first, as "list change plate before>after command".
    QStringList records()
    {
        // Reading only after waitIdle makes the last command's records part of the result; later
        // the unwritable-history test waits on the written signal for the same reason.
        form->edits().journal()->waitIdle();
        QStringList out;
        for (const JournalRecord& r : ChangeJournal(stateFolder()).read().records)
            out.append(describe(r));
        return out;
    }
    static QString describe(const JournalRecord& r)
    {
        // A send record has no plate, before or after; it shows list, camera and entry count, e.g.
        // a white list of 2 entries sent to a host reads "white sent <host> 2".
        if (r.isSend())
            return QStringLiteral("%1 sent %2 %3").arg(r.list, r.camera).arg(r.entries);
        // An absent before or after prints as "-", a present empty one prints nothing: adding AB12
        // with 7 gives "wiegand added AB12 ->7 edit", adding WH1 with no validity gives "white
        // added WH1 -> edit".
        return QStringLiteral("%1 %2 %3 %4>%5 %6")
            .arg(r.list, r.change(), r.plate, r.before.value_or(QStringLiteral("-")),
                r.after.value_or(QStringLiteral("-")), r.command);
    }
    // The records after the first n.
    QStringList recordsFrom(qsizetype n) { return records().mid(n); }
};

TEST_F(HistoryWindowTest, EachCommandLeavesItsEntriesBeforeAndAfter)
{
    TFormMain& w = open();
    ASSERT_NE(w.edits().journal(), nullptr);
    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("7"), true);
    // A second value for the same plate is one "changed" record, 7>8, not a removal followed by an
    // add.
    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB12"), QStringLiteral("8"), true);
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("WH1"), QString(), false);
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("WH2"), QString(), false);
    EXPECT_EQ(records(),
        (QStringList{"wiegand added AB12 ->7 edit", "wiegand changed AB12 7>8 edit", "white added WH1 -> edit",
            "white added WH2 -> edit"}));

    // Delete selection: only the selected entry.
    w.PlateLists->PageControlPlateList->setCurrentIndex(1);
    list(1).deselectAll();
    // Row 1 of the white list is WH2, the second one added, so only WH2 is removed, under the
    // command name "delete selection".
    list(1).setSelected(1, true);
    w.UpdateUI();
    w.Actions->mnuPlateDeleteSelection->trigger();
    EXPECT_EQ(recordsFrom(4), (QStringList{"white removed WH2 >- delete selection"}));

    // Undo puts it back, redo takes it out again.
    w.Actions->mnuUndo->trigger();
    // Undo and redo each write their own record, named after the command, so records 5 and 6 are
    // an add and a removal of WH2.
    w.Actions->mnuRedo->trigger();
    EXPECT_EQ(recordsFrom(5), (QStringList{"white added WH2 -> undo", "white removed WH2 >- redo"}));

    // Delete all, then undone: one record per entry each.
    w.PlateLists->PageControlPlateList->setCurrentIndex(0);
    w.UpdateUI();
    // Page 0 is the wiegand list, holding only AB12 with 8, so clearing writes one removal with
    // before 8 and undo one add; the white list writes nothing.
    w.Plates->mnuPlateClearListClick();
    w.Actions->mnuUndo->trigger();
    EXPECT_EQ(recordsFrom(7), (QStringList{"wiegand removed AB12 8>- delete all", "wiegand added AB12 ->8 undo"}));
}

TEST_F(HistoryWindowTest, AnImportRecordsWhatChangedByPlateWithTheFile)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdatePlate(&list(2), QStringLiteral("KEEP"), QString(), false);
    w.Plates->AddOrUpdatePlate(&list(2), QStringLiteral("GONE"), QString(), false);
    const QString file = home.path() + QStringLiteral("/black.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file keeps KEEP and adds NEW1 but lacks GONE; KEEP, present on both sides, writes no
        // record, and GONE is recorded as removed.
        f.write("KEEP\r\nNEW1\r\n");
    }
    const qsizetype before = records().size();
    // The records name the command "import" followed by the file path, not the title passed here.
    const FileResult r = w.edits().loadList(
        &list(2), file, 1, u';', u'"', QStringLiteral("Import into %1").arg(w.edits().title(&list(2))));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QStringList got = recordsFrom(before);
    // Sorted because only the set of records from one import is checked, not their order.
    got.sort();
    EXPECT_EQ(got,
        (QStringList{QStringLiteral("black added NEW1 -> import %1").arg(file),
            QStringLiteral("black removed GONE >- import %1").arg(file)}));
}

TEST_F(HistoryWindowTest, AReceiveAndASendAreRecorded)
{
    DeviceEmulator camera;
    EmulatorConfig c;
    c.username = "admin";
    c.password = "pw";
    camera.setConfig(c);
    ASSERT_TRUE(camera.start());
    const QString host = QString::fromStdString(camera.hostText());

    TFormMain& w = open();
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("OLD"), QString(), false);
    // Locally white already holds OLD, so receiving writes only WH9 for white and BL1 for black;
    // OLD writes nothing.
    camera.setList("white.txt", "OLD\r\nWH9\r\n");
    camera.setList("black.txt", "BL1\r\n");
    addHost(host);
    const qsizetype before = records().size();
    w.Transfers->btnReceiveClick();
    QStringList got = recordsFrom(before);
    got.sort();
    EXPECT_EQ(got,
        (QStringList{QStringLiteral("black added BL1 -> receive %1").arg(host),
            QStringLiteral("white added WH9 -> receive %1").arg(host)}));

    const qsizetype received = records().size();
    // A send writes one record per list in the order wiegand, white, black, ignore with each
    // list's entry count: white has 2 (OLD, WH9), black 1. Not sorted, since that order is
    // checked.
    w.Transfers->btnSendClick();
    got = recordsFrom(received);
    EXPECT_EQ(got,
        (QStringList{QStringLiteral("wiegand sent %1 0").arg(host), QStringLiteral("white sent %1 2").arg(host),
            QStringLiteral("black sent %1 1").arg(host), QStringLiteral("ignore sent %1 0").arg(host)}));
    // The digest is that of the list as it went over.
    const JournalRead read = ChangeJournal(stateFolder()).read();
    // received + 1 is the second send record, the white one.
    const JournalRecord& white = read.records[size_t(received) + 1];
    // The digest must match ListDigest of the white entries as they were sent; user and host come
    // from the journal's own name functions.
    EXPECT_EQ(white.digest, QString::fromLatin1(ListDigest(list(1).entries())));
    EXPECT_EQ(white.user, JournalUserName());
    EXPECT_EQ(white.host, JournalHostName());
}

TEST_F(HistoryWindowTest, AnEntrysHistoryShowsItsRecordsAcrossListsNewestFirst)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("AB1"), QString(), false);
    w.Plates->AddOrUpdatePlate(&list(2), QStringLiteral("AB1"), QString(), false);
    w.Plates->AddOrUpdatePlate(&list(2), QStringLiteral("OTHER"), QString(), false);
    w.Plates->AddOrUpdateWiegand(QStringLiteral("AB1"), QStringLiteral("5"), true);
    // Page 2 is the black list and its row 0 is AB1, added before OTHER, so the history opens for
    // plate AB1.
    w.PlateLists->PageControlPlateList->setCurrentIndex(2);
    list(2).deselectAll();
    list(2).setSelected(0, true);
    w.UpdateUI();

    auto* history = w.findChild<HistoryCommands*>(QStringLiteral("History"));
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(w.Menus->mnuPlate->actions().contains(w.Actions->mnuPlateHistory));
    EXPECT_TRUE(w.Menus->PopupMenu1->actions().contains(w.Actions->mnuPlateHistory));
    EXPECT_EQ(w.Actions->mnuPlateHistory->text(), QStringLiteral("History…"));
    QStringList shown;
    // The hook is handed the dialog, so its rows can be read; OTHER's record must not be among
    // them.
    history->dialogHook = [&](ChangeHistoryDialog& d) {
        for (int row = 0; row < d.model()->rowCount(); ++row)
            shown.append(d.model()->cell(row, ChangeHistoryModel::List) + u' '
                + d.model()->cell(row, ChangeHistoryModel::Plate));
    };
    w.Actions->mnuPlateHistory->trigger();
    // Records of AB1 from all three lists, newest first: the wiegand one was written last, the
    // white one first.
    EXPECT_EQ(shown, (QStringList{"wiegand AB1", "black AB1", "white AB1"}));
}

TEST_F(HistoryWindowTest, ChangeHistoryFiltersAndExportsWhatItShows)
{
    TFormMain& w = open();
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("AB1"), QString(), false);
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("CD2"), QString(), false);
    w.Plates->AddOrUpdatePlate(&list(2), QStringLiteral("EF3"), QString(), false);
    EXPECT_TRUE(w.Menus->mnuHelp->actions().contains(w.Actions->mnuChangeHistory));

    auto* history = w.findChild<HistoryCommands*>(QStringLiteral("History"));
    ASSERT_NE(history, nullptr);
    const QString csv = home.path() + QStringLiteral("/history.csv");
    // Starting at -1 makes the equality checks fail if the hook never runs.
    int rowsAll = -1;
    int rowsFiltered = -1;
    int rowsFuture = -1;
    history->dialogHook = [&](ChangeHistoryDialog& d) {
        rowsAll = d.model()->rowCount();
        // The filter matches case-insensitively: "cd2" leaves only the CD2 row, 1 of 3.
        d.edtFilter->setText(QStringLiteral("cd2"));
        rowsFiltered = d.model()->rowCount();
        d.exportFileHook = [&] { return csv; };
        d.btnExport->click();
        d.edtFilter->clear();
        d.dteSince->setDate(QDate::currentDate().addDays(1));
        // The date counts only once the box is checked; with a start of tomorrow no record is
        // left.
        d.chkSince->setChecked(true);
        rowsFuture = d.model()->rowCount();
    };
    w.Actions->mnuChangeHistory->trigger();
    EXPECT_EQ(rowsAll, 3);
    EXPECT_EQ(rowsFiltered, 1);
    EXPECT_EQ(rowsFuture, 0);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Time,User,PC,List,Change,Plate / camera,Before,After,Command");
    // An absent before exports as an empty field, a present empty after as "always".
    EXPECT_TRUE(lines[1].endsWith(",white,added,CD2,,always,edit")) << lines[1].toStdString();
}

TEST(ChangeHistoryModelTest, CsvQuotesFieldsThatNeedItAndShowsSendsAndValidity)
{
    JournalRecord edit;
    edit.time = QDateTime(QDate(2026, 5, 1), QTime(8, 0));
    edit.user = QStringLiteral("anna");
    edit.list = QStringLiteral("white");
    edit.plate = QStringLiteral("AB \"1\", x");
    // A present but empty before makes the change "changed" rather than "added", and it exports as
    // "always".
    edit.before = QString();
    edit.after = QStringLiteral("20260101-20261231");
    edit.command = QStringLiteral("import /tmp/a,b.csv");
    JournalRecord send = edit;
    send.time = edit.time.addSecs(60);
    send.plate.clear();
    send.camera = QStringLiteral("cam-1");
    send.entries = 12;
    // A send exports its camera in the plate column, "12 entries" and the digest prefixed
    // "sha256:".
    send.digest = QStringLiteral("ab");
    send.command = QStringLiteral("send");
    ChangeHistoryModel model({edit, send});
    const QList<QByteArray> lines = model.csv().split('\n');
    // Four pieces: the header, two rows and the empty piece after the final newline. The later
    // send comes first, newest first.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith(",white,sent,cam-1,12 entries,sha256:ab,send")) << lines[1].toStdString();
    EXPECT_TRUE(
        lines[2].endsWith(",white,changed,\"AB \"\"1\"\", x\",always,20260101-20261231,\"import /tmp/a,b.csv\""))
        << lines[2].toStdString();
    // The text filter also searches the user name, case-insensitively, so both records match.
    model.setFilter(QStringLiteral("ANNA"), std::nullopt, std::nullopt);
    EXPECT_EQ(model.rowCount(), 2);
    model.setFilter(QStringLiteral("a,b"), std::nullopt, std::nullopt);
    // Only the edit's command holds "a,b"; the send's command is "send".
    EXPECT_EQ(model.rowCount(), 1);
    // The third argument is an upper date bound: 30 April excludes the record at 08:00 on 1 May.
    model.setFilter(QStringLiteral("a,b"), std::nullopt, QDate(2026, 4, 30));
    EXPECT_EQ(model.rowCount(), 0);
    // Equal bounds keep the whole day, both the 08:00 and 08:01 records.
    model.setFilter({}, QDate(2026, 5, 1), QDate(2026, 5, 1));
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(HistoryWindowTest, MonthsPastTheRetentionGoAtStart)
{
    const QString folder = stateFolder() + QStringLiteral("history/");
    QDir().mkpath(folder);
    const QDate today = QDate::currentDate();
    // The default keeps 365 days: the month of 13 months ago has ended before that, last month not.
    const QString old = folder + today.addMonths(-13).toString(QStringLiteral("yyyy-MM")) + QStringLiteral(".jsonl");
    const QString recent = folder + today.addMonths(-1).toString(QStringLiteral("yyyy-MM")) + QStringLiteral(".jsonl");
    // Empty files are enough: both are new on disk, so only the month in the name can tell them
    // apart.
    for (const QString& path : {old, recent}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Opening the window is what removes the expired month.
    open();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent));
}

TEST_F(HistoryWindowTest, AHistoryThatCannotBeWrittenIsShownAndTheChangeStands)
{
    QDir().mkpath(stateFolder());
    // A file where the history folder goes: nothing can be written there.
    {
        // A plain file named "history" stops the history folder from being created.
        QFile blocker(stateFolder() + QStringLiteral("history"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    TFormMain& w = open();
    ASSERT_NE(w.edits().journal(), nullptr);
    QSignalSpy written(w.edits().journal(), &WindowJournal::written);
    // No notice before anything has been tried to be written.
    EXPECT_FALSE(w.StatusBar1->lblHistoryState->isVisibleTo(&w));
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("AB1"), QString(), false);
    // written is emitted on a failed write as well; the list change stays in place regardless.
    ASSERT_TRUE(written.wait(10000));
    EXPECT_EQ(list(1).count(), 1);
    EXPECT_TRUE(w.StatusBar1->lblHistoryState->isVisibleTo(&w));
    EXPECT_TRUE(w.StatusBar1->lblHistoryState->text().startsWith(QStringLiteral("Change history not written")))
        << w.StatusBar1->lblHistoryState->text().toStdString();

    // Once it can be written again, the notice goes.
    ASSERT_TRUE(QFile::remove(stateFolder() + QStringLiteral("history")));
    w.Plates->AddOrUpdatePlate(&list(1), QStringLiteral("AB2"), QString(), false);
    ASSERT_TRUE(written.wait(10000));
    EXPECT_FALSE(w.StatusBar1->lblHistoryState->isVisibleTo(&w));
}

}  // namespace
