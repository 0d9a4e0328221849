// The window starting on a state that holds one Wiegand list of 1,000,000 entries: the time until
// it is shown and painted, held against iconv (as a process) decoding the same file to UTF-16,
// and the resident memory the started window adds per entry (everything included).

#include "BenchUtil.h"
#include "app/UMain.h"
#include "app/UserPrompts.h"
#include "lists/AccessListModel.h"
#include "process/HeapSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 1'000'000;

// Answers every box without showing one.
class SilentPrompts : public UserPrompts
{
public:
    void information(QWidget*, const QString&) override {}
    void error(QWidget*, const QString&) override {}
    bool confirm(QWidget*, const QString&) override { return false; }
};

struct State {
    QTemporaryDir home;
    QString listFile;

    State()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        const QString folder = home.path() + QStringLiteral("/TAVIR/KOVA_List/");
        QDir().mkpath(folder);
        listFile = folder + QStringLiteral("KOVA_List.lst");
        QFile f(listFile);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        PlateGenerator gen;
        QByteArray chunk;
        for (int i = 0; i < kRows; ++i) {
            chunk += gen.plate().toLatin1();
            chunk += ';';
            chunk += gen.number().toLatin1();
            chunk += "\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
};

State& state()
{
    static State s;
    return s;
}

SilentPrompts g_prompts;

std::unique_ptr<TFormMain> startWindow()
{
    auto w = std::make_unique<TFormMain>(&g_prompts);
    w->show();
    QApplication::processEvents();
    w->repaint();
    return w;
}

// Registered first, so the process has freed nothing that the window could reuse.
void BM_WindowMemoryPerEntry(benchmark::State& s)
{
    State& st = state();
    for (auto _ : s) {
        const long before = residentBytes();
        auto w = startWindow();
        const long after = residentBytes();
        if (w->GetListByPage(0)->count() != kRows)
            s.SkipWithError("the list was not loaded");
        s.counters["bytes_per_entry"] = double(after - before) / kRows;
        s.counters["file_bytes_per_entry"] = double(QFileInfo(st.listFile).size()) / kRows;
        s.PauseTiming();
        w.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_WindowMemoryPerEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WindowStart(benchmark::State& s)
{
    state();
    for (auto _ : s) {
        auto w = startWindow();
        s.PauseTiming();
        if (w->GetListByPage(0)->count() != kRows)
            s.SkipWithError("the list was not loaded");
        w.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_WindowStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor.
void BM_IconvDecodeFloor(benchmark::State& s)
{
    State& st = state();
    for (auto _ : s) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("iconv"),
            {QStringLiteral("-f"), QStringLiteral("WINDOWS-1252"), QStringLiteral("-t"), QStringLiteral("UTF-16LE"),
                st.listFile});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            s.SkipWithError("iconv failed");
            break;
        }
    }
}
BENCHMARK(BM_IconvDecodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // As the program's own main does first.
    PrepareHeapForLargeLists();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
