// The Import dialog opening on a file of a million lines: reading the file, filling the
// line list, the first preview, and showing and painting the dialog once.

#include "import/UImport.h"
#include "storage/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 1000000;

// kind 0: white-list lines with a validity period (54 bytes); kind 1: Wiegand lines (15 bytes).
QString makeFile(int kind)
{
    static QTemporaryDir dir;
    const QString p = QDir(dir.path()).filePath(QStringLiteral("big%1.txt").arg(kind));
    if (QFile::exists(p))
        return p;
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(p));
    QByteArray chunk;
    chunk.reserve(1 << 20);
    for (int i = 0; i < kLines; ++i) {
        chunk += "AB";
        chunk += QByteArray::number(100000 + i);
        chunk += kind == 0 ? QByteArrayView(";\"20240101-20241231;00:00-23:59(1111111)\"\r\n")
                           : QByteArrayView(";123456\r\n");
        if (chunk.size() > (1 << 20) - 100) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return p;
}

void BM_ImportDialogOpen(benchmark::State& state)
{
    const QString path = makeFile(int(state.range(0)));
    TFormImport form;
    form.execHook = [](TFormImport& f) {
        f.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(f.grab());  // paint the list and the preview once
        f.hide();
        return int(QDialog::Rejected);
    };
    for (auto _ : state) {
        int firstLine = 1;
        QChar delimiter = u';';
        QChar quote = u'"';
        ExecuteImport(form, path, firstLine, delimiter, quote);
    }
    if (form.LineCount() != kLines)
        state.SkipWithError("wrong line count");
    state.counters["lines"] = form.LineCount();
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_ImportDialogOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The file read alone, to see how the opening time divides.
void BM_ReadMillionLineText(benchmark::State& state)
{
    const QString path = makeFile(int(state.range(0)));
    for (auto _ : state) {
        TextContentResult r = ReadTextContent(path);
        benchmark::DoNotOptimize(r.text.size());
    }
}
BENCHMARK(BM_ReadMillionLineText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
