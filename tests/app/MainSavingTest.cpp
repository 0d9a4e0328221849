// Saving as it happens in the window: every file after a change, once after a burst of changes,
// an edit made while a save runs, and a failed save tried again and reported until it succeeds.
#include "MainWindowFixture.h"
#include "common/SealedFile.h"
#include "storage/AutoSaver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// Generous: a loaded machine may take long, a working saver never needs it.
constexpr int kDeadlineMs = 30000;

bool waitUntil(const std::function<bool()>& done, int ms = kDeadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SavingWindowTest : public MainWindowTest
{
protected:
    TFormMain& openSaving(int delayMs)
    {
        TFormMain& w = open();
        EXPECT_NE(w.Saving->autoSaver(), nullptr);
        w.Saving->autoSaver()->setDelay(delayMs);
        QObject::connect(w.Saving->autoSaver(), &AutoSaver::saveFinished, w.Saving->autoSaver(), [this] { ++saves; });
        return w;
    }
    bool idle() const { return !form->Saving->autoSaver()->isSaving() && !form->Saving->autoSaver()->hasPending(); }
    QString status() const { return form->StatusBar1->lblSaveState->text(); }

    int saves = 0;
};

TEST_F(SavingWindowTest, EachOfTheFiveFilesIsWrittenAfterItsOwnChange)
{
    TFormMain& w = openSaving(10);
    Workspace& ws = w.workspace();
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const QString plate = QStringLiteral("PAGE%1").arg(page);
        const int before = saves;
        list(page).append(plate, page == 0 ? QStringLiteral("5") : QString());
        ASSERT_TRUE(waitUntil([&] { return saves > before && idle(); }));
        EXPECT_TRUE(readFile(ws.lstFileNameByPage(page)).startsWith(plate.toLatin1()))
            << ws.lstFileNameByPage(page).toStdString();
    }
    const int before = saves;
    addHost(QStringLiteral("cam-saved"));
    ASSERT_TRUE(waitUntil([&] { return saves > before && idle(); }));
    EXPECT_TRUE(openSealed(ws.iniFileName()).contains(QStringLiteral("hostname=cam-saved")));
    EXPECT_TRUE(status().startsWith(QStringLiteral("All changes saved at "))) << status().toStdString();
}

TEST_F(SavingWindowTest, ABurstOfChangesIsSavedOnceAfterTheLastOne)
{
    constexpr int kDelayMs = 600;
    TFormMain& w = openSaving(kDelayMs);
    QElapsedTimer clock;
    clock.start();
    // Each save's start with the number of changes made before it: on a loaded machine a change
    // can come in the very millisecond a save began, so times alone cannot order them. The status
    // says "Saving…" from the first change on; the write itself starts later.
    std::vector<std::pair<qint64, size_t>> saveStarts;
    std::vector<qint64> changes;
    QObject::connect(w.Saving->autoSaver(), &AutoSaver::saveStarted, w.Saving->autoSaver(),
        [&] { saveStarts.emplace_back(clock.elapsed(), changes.size()); });
    for (int i = 0; i < 25; ++i) {
        changes.push_back(clock.elapsed());
        list(3).append(QStringLiteral("IG%1").arg(i), QString());
        // The operator's pace: a change every few tens of milliseconds, with the window running.
        QTest::qWait(40);
    }
    ASSERT_TRUE(waitUntil([&] { return !saveStarts.empty() && idle(); }));
    // No save began before the delay had passed since the change before it (a timer may fire a
    // little early, hence the tenth).
    for (const auto& [start, changesBefore] : saveStarts) {
        ASSERT_GT(changesBefore, 0u);
        const qint64 lastChange = changes[changesBefore - 1];
        EXPECT_GE(start - lastChange, kDelayMs * 9 / 10)
            << "a save began " << (start - lastChange) << " ms after a change";
    }
    // However busy the machine, a burst whose changes all came within the delay saves once.
    qint64 widestGap = 0;
    for (size_t i = 1; i < changes.size(); ++i)
        widestGap = std::max(widestGap, changes[i] - changes[i - 1]);
    if (widestGap < kDelayMs * 9 / 10)
        EXPECT_EQ(saveStarts.size(), 1u);
    EXPECT_TRUE(readFile(w.workspace().lstFileNameIgnore()).contains("IG24;"));
}

TEST_F(SavingWindowTest, AnEditWhileASaveRunsIsSavedByAFollowUp)
{
    TFormMain& w = openSaving(10);
    AutoSaver& saver = *w.Saving->autoSaver();
    list(1).append(QStringLiteral("FIRST"), QString());
    saver.saveNow();
    // The save's end is heard on this thread, so it is still running until events are processed.
    ASSERT_TRUE(saver.isSaving());
    list(1).append(QStringLiteral("SECOND"), QString());
    saver.saveNow();
    EXPECT_TRUE(saver.isSaving());
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(readFile(w.workspace().lstFileNameWhite()), QByteArray("FIRST;\r\nSECOND;\r\n"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("All changes saved at "))) << status().toStdString();
}

TEST_F(SavingWindowTest, AFailedSaveIsReportedTriedAgainAndClearedOnceItSucceeds)
{
    TFormMain& w = openSaving(10);
    Workspace& ws = w.workspace();
    // A folder where the ignore list's file belongs: its save fails, the others do not.
    QFile::remove(ws.lstFileNameIgnore());
    ASSERT_TRUE(QDir().mkdir(ws.lstFileNameIgnore()));
    int before = saves;
    list(3).append(QStringLiteral("IG1"), QString());
    list(1).append(QStringLiteral("WH1"), QString());
    ASSERT_TRUE(waitUntil([&] { return saves > before && !w.Saving->autoSaver()->isSaving(); }));
    EXPECT_TRUE(status().contains(QStringLiteral("KOVA_List.lst_ignore could not be saved"))) << status().toStdString();
    EXPECT_EQ(readFile(ws.lstFileNameWhite()), QByteArray("WH1;\r\n"));
    EXPECT_TRUE(w.Saving->autoSaver()->hasPending());

    // Put right; the next change (of another list) takes the failed file along.
    ASSERT_TRUE(QDir().rmdir(ws.lstFileNameIgnore()));
    before = saves;
    list(1).append(QStringLiteral("WH2"), QString());
    ASSERT_TRUE(waitUntil([&] { return saves > before && idle(); }));
    EXPECT_EQ(readFile(ws.lstFileNameIgnore()), QByteArray("IG1;\r\n"));
    EXPECT_EQ(readFile(ws.lstFileNameWhite()), QByteArray("WH1;\r\nWH2;\r\n"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("All changes saved at "))) << status().toStdString();
}

TEST_F(SavingWindowTest, WhatAFailedSaveLeftIsWrittenLaterWithoutAnotherChange)
{
    TFormMain& w = openSaving(10);
    Workspace& ws = w.workspace();
    AutoSaver& saver = *w.Saving->autoSaver();
    QFile::remove(ws.lstFileNameIgnore());
    ASSERT_TRUE(QDir().mkdir(ws.lstFileNameIgnore()));
    const int before = saves;
    list(3).append(QStringLiteral("IG1"), QString());
    saver.saveNow();
    ASSERT_TRUE(saver.isSaving());
    // An edit while the failing save runs: it must not wait for a change that may never come.
    list(1).append(QStringLiteral("WH1"), QString());
    saver.saveNow();
    ASSERT_TRUE(waitUntil([&] { return saves > before && !saver.isSaving(); }));
    EXPECT_TRUE(status().contains(QStringLiteral("could not be saved"))) << status().toStdString();

    ASSERT_TRUE(QDir().rmdir(ws.lstFileNameIgnore()));
    ASSERT_TRUE(waitUntil([&] { return idle() && readFile(ws.lstFileNameWhite()) == QByteArray("WH1;\r\n"); }));
    EXPECT_EQ(readFile(ws.lstFileNameIgnore()), QByteArray("IG1;\r\n"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("All changes saved at "))) << status().toStdString();
}

}  // namespace
