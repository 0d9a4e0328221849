// The change history with large lists: Delete all (and Delete selected of all) 1,000,000
// entries on the window's thread with the history against the list alone (the floor), the
// time the history's own thread takes to write them, and the bytes on disk per changed entry.
#include "BenchUtil.h"
#include "app/ListEdits.h"
#include "app/WindowJournal.h"
#include "app/WindowWorkspace.h"
#include "storage/ChangeJournal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

constexpr size_t kEntries = 1000000;

// White-list rows: plates of 7 to 10 characters, one in four with a validity period.
ListRows makeRows(size_t n, unsigned seed)
{
    PlateGenerator gen(seed);
    const QString period = QStringLiteral("20260101-20261231;06:00-22:00(1111100)");
    ListRows rows;
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        ListEntry e;
        e.first = gen.plate();
        if (i % 4 == 0)
            e.second = period;
        else
            e.second = QStringLiteral("");
        e.rowNumber = qint32(i + 1);
        rows.push_back(std::move(e));
    }
    return rows;
}

qint64 journalBytes(const QString& stateFolder)
{
    qint64 total = 0;
    for (const QString& path : ChangeJournal(stateFolder).files())
        total += QFileInfo(path).size();
    return total;
}

enum class Command { DeleteAll, DeleteSelection };

void run(benchmark::State& state, Command command, bool withJournal)
{
    QTemporaryDir dir;
    WindowWorkspace workspace(dir.path());
    ListEdits edits(workspace, nullptr);
    std::unique_ptr<WindowJournal> journal;
    if (withJournal) {
        journal = std::make_unique<WindowJournal>(dir.path(), nullptr);
        edits.setJournal(journal.get());
    }
    AccessListModel* list = workspace.listByPage(1);
    double writeMs = 0;
    double bytesPerEntry = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list->replaceAll(makeRows(kEntries, 11));
        edits.stack()->clear();
        if (command == Command::DeleteSelection)
            list->selectAll();
        state.ResumeTiming();
        if (command == Command::DeleteAll)
            edits.clearList(list);
        else
            edits.deleteSelected(list);
        state.PauseTiming();
        if (journal) {
            QElapsedTimer written;
            written.start();
            journal->waitIdle();
            writeMs = double(written.nsecsElapsed()) / 1e6;
            QCoreApplication::processEvents();
            bytesPerEntry = double(journalBytes(dir.path())) / double(kEntries);
            for (const QString& path : ChangeJournal(dir.path()).files())
                QFile::remove(path);
        }
        state.ResumeTiming();
    }
    if (journal) {
        state.counters["history_thread_ms"] = writeMs;
        state.counters["bytes_per_entry"] = bytesPerEntry;
    }
}

// The floor: the list and its undo step alone.
void BM_DeleteAll1M_ListAlone(benchmark::State& state)
{
    run(state, Command::DeleteAll, false);
}
BENCHMARK(BM_DeleteAll1M_ListAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteAll1M_WithHistory(benchmark::State& state)
{
    run(state, Command::DeleteAll, true);
}
BENCHMARK(BM_DeleteAll1M_WithHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every entry selected and deleted: the entries taken out are copied for the history.
void BM_DeleteSelection1M_ListAlone(benchmark::State& state)
{
    run(state, Command::DeleteSelection, false);
}
BENCHMARK(BM_DeleteSelection1M_ListAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteSelection1M_WithHistory(benchmark::State& state)
{
    run(state, Command::DeleteSelection, true);
}
BENCHMARK(BM_DeleteSelection1M_WithHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The edits show a wait cursor: a GUI application, without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
