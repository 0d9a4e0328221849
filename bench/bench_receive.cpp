// kova-list-cli receive of four lists of 250,000 entries from an emulated camera on loopback,
// run as a process over a state that already holds four such lists (each receive brings lists
// that differ from them), held against curl (as a process) logging in and fetching the same four
// files in one run.

#include "DeviceEmulator.h"
#include "cli/CliCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kPerList = 250'000;
const char* const kPassword = "bench-pw";

// Two generations of the same size, so that every receive replaces lists that differ.
std::string listBody(int page, int generation = 0)
{
    std::string body;
    body.reserve(size_t(kPerList) * 48);
    const std::string validity = "20231220-20231221;00:00-23:59(1111111)";
    // A plate needs at most 1 + page digits + 2 + 6 characters plus the terminator, well within
    // 32.
    char plate[32];
    for (int i = 0; i < kPerList; ++i) {
        std::snprintf(plate, sizeof plate, "K%dA%c%06d", page, generation == 0 ? 'B' : 'C', i);
        body += plate;
        if (page == 0)
            body += "$" + std::to_string(100000 + i);
        else if (i % 2 == 0)
            body += ";" + validity;
        body += "\r\n";
    }
    return body;
}

// Built once per process: a state directory with a registered device and four imported lists, the
// emulated camera serving them, and the login body that curl posts.
struct Site {
    QTemporaryDir dir;
    DeviceEmulator camera;
    QString host;

    Site()
        : camera([] {
            EmulatorConfig c;
            c.password = kPassword;
            c.recordBodies = false;
            return c;
        }())
    {
        // Neither benchmark can run without the camera, so setup aborts instead of reporting.
        if (!camera.start())
            std::abort();
        host = QString::fromStdString(camera.hostText());
        std::ostringstream out;
        std::ostringstream err;
        KovaCli::CliIo io{
            out, err, [](const QString&) { return std::optional<QString>(QString::fromLatin1(kPassword)); }};
        run({QStringLiteral("devices"), QStringLiteral("add"), host, QStringLiteral("--user"), QStringLiteral("admin")},
            io);
        // Names are in page order, matching the index into DeviceEmulator::listFiles().
        const char* const lists[] = {"wiegand", "white", "black", "ignore"};
        for (int page = 0; page < 4; ++page) {
            const std::string body = listBody(page);
            camera.setList(DeviceEmulator::listFiles()[size_t(page)], body);
            // The state holds lists of the same size, as when a site receives again.
            QFile f(dir.filePath(QStringLiteral("plates.txt")));
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
            // The camera's body keeps '$' before page 0's numbers; the copy imported into the
            // state uses ';' instead.
            std::string asFile = body;
            for (char& ch : asFile)
                if (ch == '$')
                    ch = ';';
            f.write(asFile.data(), qint64(asFile.size()));
            f.close();
            // plates.txt is overwritten for each page, so every import reads only that page's
            // body.
            run({QStringLiteral("import"), QStringLiteral("--list"), QLatin1String(lists[page]), f.fileName()}, io);
        }
        QFile login(dir.filePath(QStringLiteral("login.txt")));
        if (!login.open(QIODevice::WriteOnly))
            std::abort();
        login.write(QByteArray("username=admin&password=") + kPassword);
    }

    // Every setup command gets the site's state directory prepended; any nonzero exit aborts the
    // process.
    void run(const QStringList& args, KovaCli::CliIo& io) const
    {
        if (KovaCli::RunCli(QStringList{QStringLiteral("--state-dir"), dir.path()} + args, io) != 0) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(args.join(u' ')));
            std::abort();
        }
    }
};

Site& site()
{
    // Created on the first call, which is inside BM_CurlFetchFloor because it is registered first.
    static Site s;
    return s;
}

double childMaxRssMB()
{
    rusage u{};
    // The figure is the largest resident set of any terminated, waited-for child, so it also
    // covers the curl processes that ran earlier; Linux reports it in kilobytes.
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_ReceiveCli(benchmark::State& state)
{
    Site& s = site();
    // Both generations are built before the loop so that string building is never timed.
    std::array<std::array<std::string, 4>, 2> generations;
    for (int g = 0; g < 2; ++g)
        for (int page = 0; page < 4; ++page)
            generations[size_t(g)][size_t(page)] = listBody(page, g);
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternates 1, 0, 1: the first receive brings generation 1, which differs from the
        // generation 0 lists imported during setup.
        generation = 1 - generation;
        for (int page = 0; page < 4; ++page)
            s.camera.setList(DeviceEmulator::listFiles()[size_t(page)], generations[size_t(generation)][size_t(page)]);
        state.ResumeTiming();
        QProcess p;
        p.start(QStringLiteral(KOVA_CLI_PATH),
            {QStringLiteral("--state-dir"), s.dir.path(), QStringLiteral("receive"), s.host});
        // A receive is given two minutes (120000 ms); a timeout or nonzero exit ends the benchmark
        // with an error.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("receive failed");
            break;
        }
    }
    state.counters["entries"] = 4.0 * kPerList;
    state.counters["children_max_rss_MB"] = childMaxRssMB();
}

// The floor: curl logs in (form POST, session cookie) and GETs the four files, all in one process.
void BM_CurlFetchFloor(benchmark::State& state)
{
    Site& s = site();
    const QString base = QStringLiteral("http://") + s.host;
    // The first request posts login.txt and writes the session cookie to jar.txt; each --next
    // request sends that jar and prints only its downloaded byte count and a newline.
    QStringList args{QStringLiteral("-s"), QStringLiteral("-c"), s.dir.filePath(QStringLiteral("jar.txt")),
        QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("--data-binary"),
        QLatin1Char('@') + s.dir.filePath(QStringLiteral("login.txt")), base + QStringLiteral("/login")};
    for (const std::string& file : DeviceEmulator::listFiles())
        args += {QStringLiteral("--next"), QStringLiteral("-s"), QStringLiteral("-b"),
            s.dir.filePath(QStringLiteral("jar.txt")), QStringLiteral("-w"), QStringLiteral("%{size_download}\n"),
            QStringLiteral("-o"), QStringLiteral("/dev/null"),
            base + QStringLiteral("/access/") + QString::fromStdString(file) + QStringLiteral("/file")};
    double bytes = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("curl"), args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        // Only the last iteration's total is kept; the trailing empty line adds 0, and the check
        // below expects at least 10,000,000 bytes, ten per entry across the four lists.
        bytes = 0;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            bytes += line.toDouble();
    }
    // A refused cookie would fetch error pages instead of the lists.
    if (bytes < 4.0 * kPerList * 10)
        state.SkipWithError("curl did not fetch the lists");
    state.counters["bytes"] = bytes;
}

// Registered before the receive so the shared site, with its imports, is built outside the
// receive's first timed iteration.
BENCHMARK(BM_CurlFetchFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReceiveCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // QProcess and the CLI's Qt code need a core application; nothing here shows a window.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
