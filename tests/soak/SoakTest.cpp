// Kill -9 at random moments of import, receive, send and restore, again and again: after each kill
// every state file reads, and each list is one of the versions the commands wrote, never a mix.
#include "cli/CliTest.h"

#include "storage/Workspace.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace {

constexpr int kKills = 100;
constexpr int kLoops = 3;

QStringList rowsOf(const ListStore& list)
{
    QStringList out;
    for (const ListEntry& e : list.entries())
        out.append(e.first.toString() + u'|' + e.second.toString());
    return out;
}

using Versions = std::array<std::vector<QStringList>, 4>;

// The identity of each state file as it is now (inode and change time): a replaced file differs.
QStringList stateFiles(const QString& folder)
{
    const Workspace names(folder);
    QStringList files{names.iniFileName()};
    for (int page = 0; page < 4; ++page)
        files.append(names.lstFileNameByPage(page));
    return files;
}

std::vector<QByteArray> stamps(const QStringList& files)
{
    std::vector<QByteArray> out;
    for (const QString& file : files) {
        struct stat st {};
        const bool there = ::stat(QFile::encodeName(file).constData(), &st) == 0;
        out.push_back(there
                ? QByteArray::number(qulonglong(st.st_ino)) + '/' + QByteArray::number(qlonglong(st.st_ctim.tv_sec))
                    + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec))
                : QByteArray());
    }
    return out;
}

class Soak : public CliTest
{
protected:
    // The lists as a new program reads them; empty messages but the form notices.
    std::array<QStringList, 4> readLists(const QString& folder, QStringList& problems) const
    {
        Workspace ws(folder);
        std::array<QStringList, 4> out;
        for (const QString& m : ws.load())
            if (!m.contains(QStringLiteral("is written with the separator")))
                problems.append(m);
        for (int page = 0; page < 4; ++page)
            out[size_t(page)] = rowsOf(*ws.listByPage(page));
        if (ws.hosts().count() != 1)
            problems.append(QStringLiteral("%1 devices").arg(ws.hosts().count()));
        return out;
    }
    void addVersion(Versions& versions) const
    {
        QStringList problems;
        const auto lists = readLists(stateDir(), problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        for (size_t page = 0; page < 4; ++page)
            if (std::find(versions[page].begin(), versions[page].end(), lists[page]) == versions[page].end())
                versions[page].push_back(lists[page]);
    }
};

QByteArray lines(const char* prefix, int n, const char* second, char separator)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(prefix) + QByteArray::number(i) + separator + second + "\r\n";
    return out;
}

TEST_F(Soak, KillsDuringImportReceiveSendAndRestoreLeaveNoTornState)
{
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    const QByteArray period = "\"20240101-20241231;00:00-23:59(1111111)\"";
    // Version A on the camera, B on the PC; an import brings a third white list, in either separator.
    importLists(lines("WA", 300, "1", ';'), lines("WHA", 300, period, ';'), lines("BA", 200, "", ';'),
        lines("IA", 200, period, ';'));
    ASSERT_EQ(cli({QStringLiteral("send")}).code, 0);
    Versions versions;
    addVersion(versions);
    importLists(lines("WB", 300, "2", ';'), lines("WHB", 300, "", ';'), lines("BB", 200, period, ';'),
        lines("IB", 200, "", ';'));
    addVersion(versions);
    writeFile(QStringLiteral("white-comma.txt"), lines("WC", 300, period, ','));
    writeFile(QStringLiteral("white-semicolon.txt"), lines("WC", 300, period, ';'));

    const QStringList importComma{QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"),
        QStringLiteral("--separator"), QStringLiteral(","), path(QStringLiteral("white-comma.txt"))};
    const QStringList importSemicolon{QStringLiteral("import"), QStringLiteral("--list"), QStringLiteral("white"),
        QStringLiteral("--separator"), QStringLiteral(";"), path(QStringLiteral("white-semicolon.txt"))};
    const QStringList commands[] = {importComma, {QStringLiteral("receive"), host(cam)}, {QStringLiteral("send")},
        importSemicolon, {QStringLiteral("restore"), host(cam)}};
    // Each command once without a kill: its versions, and how long it takes here.
    std::map<QString, qint64> duration;
    for (const QStringList& command : commands) {
        QElapsedTimer clock;
        clock.start();
        const CliRun r = cli(command);
        ASSERT_EQ(r.code, 0) << command.join(' ').toStdString() << "\n" << r.err.toStdString();
        duration[command.join(' ')] = std::max<qint64>(clock.elapsed(), 50);
        addVersion(versions);
    }
    ASSERT_EQ(versions[1].size(), 3u);

    // Several state folders killed side by side (one camera serves them all): a kill costs
    // mostly waiting for a program to start, which overlaps.
    for (int loop = 1; loop < kLoops; ++loop) {
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), stateDir(), stateDir() + QString::number(loop)});
        ASSERT_TRUE(copy.waitForFinished(60000) && copy.exitCode() == 0);
    }
    std::atomic<int> kills{0};
    std::mutex failuresMutex;
    std::mutex readMutex;
    QStringList failures;
    auto runLoop = [&](int loop) {
        const QString folder = loop == 0 ? stateDir() : stateDir() + QString::number(loop);
        QRandomGenerator random(quint32(20261216 + loop));
        const QStringList files = stateFiles(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        for (int round = 0; kills.load() < kKills && round < 4 * kKills; ++round) {
            const QStringList& command = commands[size_t(round + loop) % std::size(commands)];
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(KOVA_CLI_PATH), QStringList{QStringLiteral("--state-dir"), folder} + command);
            if (!p.waitForStarted(30000))
                continue;
            p.closeWriteChannel();
            // Every other import or receive is killed the moment one of the state files has been
            // replaced, when the others are still to come; the rest at a random moment of the
            // command's run.
            const bool atFirstWrite
                = round % 2 == 1 && (command[0] == QStringLiteral("import") || command[0] == QStringLiteral("receive"));
            int at = int(random.bounded(quint32(duration.at(command.join(' ')))));
            bool killed = false;
            if (atFirstWrite) {
                at = -1;
                const std::vector<QByteArray> before = stamps(files);
                QDeadlineTimer deadline(60000);
                while (!deadline.hasExpired() && p.state() != QProcess::NotRunning && stamps(files) == before)
                    p.waitForFinished(0);
                killed = p.state() != QProcess::NotRunning;
            } else {
                killed = !p.waitForFinished(at);
            }
            if (killed) {
                ::kill(pid_t(p.processId()), SIGKILL);
                p.waitForFinished(30000);
                ++kills;
            }
            QStringList problems;
            std::array<QStringList, 4> lists;
            {
                // One reader at a time: opening the sealed settings is not meant for several threads.
                std::lock_guard lock(readMutex);
                lists = readLists(folder, problems);
            }
            for (size_t page = 0; page < 4; ++page)
                if (std::find(versions[page].begin(), versions[page].end(), lists[page]) == versions[page].end())
                    problems.append(QStringLiteral("page %1: %2 entries, first %3")
                                        .arg(page)
                                        .arg(lists[page].size())
                                        .arg(lists[page].value(0)));
            if (!problems.isEmpty()) {
                std::lock_guard lock(failuresMutex);
                failures.append(QStringLiteral("%1 after %2 (%3 ms): %4")
                                    .arg(folder, command.join(' '))
                                    .arg(at)
                                    .arg(problems.join(QStringLiteral("; "))));
                return;
            }
        }
    };
    // QThreads: QProcess wants a thread with Qt's event dispatcher.
    std::vector<std::unique_ptr<QThread>> loops;
    for (int loop = 0; loop < kLoops; ++loop) {
        loops.emplace_back(QThread::create(runLoop, loop));
        loops.back()->start();
    }
    for (auto& t : loops)
        t->wait();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_GE(kills.load(), kKills);
    std::cout << kills.load() << " kills" << std::endl;
    // The state folder is still usable: a command after the last kill takes the lock over.
    EXPECT_EQ(cli({QStringLiteral("receive"), host(cam)}).code, 0);
}

}  // namespace
