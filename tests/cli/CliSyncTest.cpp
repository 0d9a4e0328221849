// sync: a list from the system that owns it, behind the guard; never emptied by a bad source.
#include "CliTest.h"

#include "common/CannedAnswer.h"
#include "common/TestCertificates.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Fixture for the sync command. Its helpers name the state list files, build source text, run sync
// and age files, so later checks can tell whether a run wrote anything.
class CliSyncTest : public CliTest
{
protected:
    // The suffix picks the list file: ".lst" is the one that sync --list wiegand writes and
    // ".lst_white" is the white list. For example ".lst_black" gives stateDir() +
    // "/KOVA_List.lst_black".
    QString listFile(const char* suffix) const
    {
        return stateDir() + QStringLiteral("/KOVA_List") + QLatin1String(suffix);
    }

    // n white-list plates P0000..; each line "plate;validity".
    static QByteArray whiteLines(int n, int from = 0, const char* validity = "")
    {
        // Plates are zero-padded to four digits, so whiteLines(2, 10, "x") gives "P0010;x" and
        // "P0011;x", each ending in CRLF. An empty validity leaves each line ending in ";", which
        // is the form the state files hold.
        QByteArray out;
        for (int i = from; i < from + n; ++i)
            out += QStringLiteral("P%1;%2\r\n").arg(i, 4, 10, QLatin1Char('0')).arg(QLatin1String(validity)).toUtf8();
        return out;
    }

    // Extra options follow the source, so words such as the host names after --send come last. The
    // input bytes matter only for the source "-", which reads standard input.
    CliRun sync(const QString& list, const QString& source, const QStringList& more = {}, const QByteArray& input = {})
    {
        return cli(QStringList{QStringLiteral("sync"), QStringLiteral("--list"), list, source} + more, input);
    }

    // Puts the file's modification time an hour back, so a rewrite, even of the same bytes, shows.
    void ageFile(const QString& file)
    {
        // The file is opened first because setFileTime works only on an open file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    static QDateTime modified(const QString& file)
    {
        return QFileInfo(file).fileTime(QFileDevice::FileModificationTime);
    }

    // Returns the first JSON line whose type is "sync"; lines that were not JSON arrive as empty
    // objects and are passed over. With no such line the result is empty, so value() lookups give
    // empty strings or zero and the expectations fail instead of crashing.
    static QJsonObject syncObject(const CliRun& r)
    {
        for (const QJsonObject& o : r.jsonLines())
            if (o.value(QStringLiteral("type")).toString() == QLatin1String("sync"))
                return o;
        return {};
    }
};

TEST_F(CliSyncTest, PicksThePlateAndSecondColumnsOfAnExportWithAHeading)
{
    // All four lists start empty, so every entry kept from the source counts as added.
    importLists("", "", "", "");
    // A heading line and five columns; names and periods hold blanks, which stay inside columns.
    writeFile(QStringLiteral("staff.csv"),
        "name;department;plate;card;valid until\r\n"
        "John Smith;Sales;ABC123;1001;20260101-20261231;00:00-23:59(1111111)\r\n"
        "Jane Doe;IT Ops;XYZ 987;$2A;\r\n"
        "No Car;IT;;1003;\r\n"
        "Bad Card;IT;BAD1;card;\r\n");
    const CliRun r = sync(QStringLiteral("wiegand"), path(QStringLiteral("staff.csv")),
        {QStringLiteral("--plate-column"), QStringLiteral("3"), QStringLiteral("--second-column"), QStringLiteral("4"),
            QStringLiteral("--first-line"), QStringLiteral("2"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = syncObject(r);
    EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("replaced"));
    EXPECT_EQ(o.value(QStringLiteral("entries")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("skipped")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("added")).toInt(), 2);
    // A plate holding a blank is written back in double quotes.
    EXPECT_EQ(readFile(listFile(".lst")), QByteArray("ABC123;1001\r\n\"XYZ 987\";$2A\r\n"));

    // The plate column alone: the second is the one after it (here a card number, not wanted on
    // the white list, so the fifth is named).
    writeFile(QStringLiteral("white.csv"),
        "name;department;plate;card;valid until\r\n"
        "John Smith;Sales;ABC123;1001;20260101-20261231;00:00-23:59(1111111)\r\n");
    // Here --quote names ' as the quote character; no field in this source holds one, so it does
    // not change the result.
    const CliRun w = sync(QStringLiteral("white"), path(QStringLiteral("white.csv")),
        {QStringLiteral("--plate-column"), QStringLiteral("3"), QStringLiteral("--second-column"), QStringLiteral("5"),
            QStringLiteral("--first-line"), QStringLiteral("2"), QStringLiteral("--quote"), QStringLiteral("'")});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    // The period's own ";" ends its column under the ";" separator: only the dates stay.
    EXPECT_EQ(readFile(listFile(".lst_white")), QByteArray("ABC123;20260101-20261231\r\n"));
}

TEST_F(CliSyncTest, TheGuardRefusesTooManyChangesAndChangesNothing)
{
    // The import gives P0000..P0099, each with an empty validity.
    importLists("", whiteLines(100), "", "");
    // 10 removed, 10 added, 10 changed: 30 of 100.
    QByteArray source = whiteLines(80, 10) + whiteLines(10, 0, "x") + whiteLines(10, 100);
    writeFile(QStringLiteral("export.txt"), source);
    const QString white = listFile(".lst_white");
    const QByteArray before = readFile(white);
    // The file is aged before any run, so the final time check catches a write by any run below,
    // whether dry or refused.
    ageFile(white);
    const QDateTime aged = modified(white);

    struct GuardCase {
        QStringList options;
        bool refused;
    };
    // The limits sit around the 30 changes: 10, 29 and 29.5 % refuse, and 30 % passes. A change
    // count equal to the limit is therefore allowed, as --max-changes 30 shows further down.
    const GuardCase cases[] = {
        {{QStringLiteral("--max-changes"), QStringLiteral("10")}, true},
        {{QStringLiteral("--max-changes"), QStringLiteral("29")}, true},
        {{QStringLiteral("--max-change-percent"), QStringLiteral("29.5")}, true},
        {{QStringLiteral("--max-change-percent"), QStringLiteral("30")}, false},
    };
    for (const GuardCase& g : cases) {
        SCOPED_TRACE(g.options.join(u' ').toStdString());
        // --dry-run: a run that passes the guard changes nothing either, so each case meets the same list.
        const CliRun r = sync(QStringLiteral("white"), path(QStringLiteral("export.txt")),
            g.options + QStringList{QStringLiteral("--dry-run")});
        if (g.refused) {
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("30 entries would change (30% of 100)"))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("nothing was changed"))) << r.err.toStdString();
        } else {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
        }
        // The counts appear on standard output whether or not the guard refuses, so the difference
        // is worked out before the guard decides.
        EXPECT_TRUE(r.out.contains(QStringLiteral("10 added, 10 removed, 10 changed"))) << r.out.toStdString();
    }
    // A real run this time, without --dry-run, checked through its JSON state and reason and then
    // through the file's bytes and modification time.
    const CliRun refused = sync(QStringLiteral("white"), path(QStringLiteral("export.txt")),
        {QStringLiteral("--max-changes"), QStringLiteral("10"), QStringLiteral("--json")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(syncObject(refused).value(QStringLiteral("state")).toString(), QStringLiteral("refused"));
    EXPECT_EQ(syncObject(refused).value(QStringLiteral("reason")).toString(), QStringLiteral("too-many-changes"));
    EXPECT_EQ(readFile(white), before);
    EXPECT_EQ(modified(white), aged);
    // Zero or one file matching *.lst_white.* passes, so the refused run must not have added a
    // backup beyond what the earlier steps left.
    EXPECT_FALSE(QDir(stateDir() + QStringLiteral("/backup")).entryList({QStringLiteral("*.lst_white.*")}).size() > 1);

    // Within the guard it goes through; the old file is kept.
    const CliRun passed = sync(QStringLiteral("white"), path(QStringLiteral("export.txt")),
        {QStringLiteral("--max-changes"), QStringLiteral("30")});
    ASSERT_EQ(passed.code, 0) << passed.err.toStdString();
    // The new file equals the source byte for byte. The source already had the stored form
    // (plate;validity with CRLF), and its order, with P0010 first, is kept rather than sorted.
    EXPECT_EQ(readFile(white), source);
    bool kept = false;
    // Any backup named after the white list whose bytes match the list before the sync counts; the
    // part of the name after the suffix is not predicted.
    for (const QString& name : QDir(stateDir() + QStringLiteral("/backup")).entryList(QDir::Files))
        kept = kept
            || (name.startsWith(QLatin1String("KOVA_List.lst_white."))
                && readFile(stateDir() + "/backup/" + name) == before);
    EXPECT_TRUE(kept);

    // The log holds the refusal and the sync, with the source and the counts.
    const QStringList log = cli({QStringLiteral("log")}).outLines();
    QStringList syncLines;
    for (const QString& line : log)
        if (line.section(u'\t', 1, 1) == QLatin1String("sync"))
            syncLines << line;
    ASSERT_EQ(syncLines.size(), 2) << log.join(u'\n').toStdString();
    EXPECT_EQ(syncLines[0].section(u'\t', 2, 2), path(QStringLiteral("export.txt")));
    EXPECT_EQ(syncLines[0].section(u'\t', 4, 5), QStringLiteral("refused\ttoo-many-changes"));
    EXPECT_EQ(syncLines[1].section(u'\t', 4, 4), QStringLiteral("replaced"));
    // Only the white list was synced, so the other three lists show 0/0/0.
    EXPECT_EQ(
        syncLines[1].section(u'\t', 9, 9), QStringLiteral("wiegand=0/0/0,white=10/10/10,black=0/0/0,ignore=0/0/0"));
    EXPECT_TRUE(syncLines[1].section(u'\t', 7, 7).contains(QStringLiteral("white=100")));
}

TEST_F(CliSyncTest, AnUnchangedSourceWritesNothingAndSendsNothing)
{
    // The camera's requests are checked at the end: an unchanged list must not be sent, even with
    // --send.
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    importLists("W1;1\r\n", whiteLines(5), "B1\r\n", "");
    // The same entries in another order, in another separator: no change.
    writeFile(QStringLiteral("same.csv"), "P0004,\r\nP0003\r\nP0002,\r\nP0001\r\nP0000,\r\n");
    const QString white = listFile(".lst_white");
    const QByteArray before = readFile(white);
    // All five state files, the .ini included, are aged, so a rewrite of any of them shows, not
    // only a rewrite of the white list.
    const char* const files[] = {".lst", ".lst_white", ".lst_black", ".lst_ignore", ".ini"};
    std::map<QString, QDateTime> aged;
    for (const char* suffix : files) {
        ageFile(listFile(suffix));
        aged[QLatin1String(suffix)] = modified(listFile(suffix));
    }
    const auto keptBefore = QDir(stateDir() + QStringLiteral("/backup")).entryList(QDir::Files);
    // Requests from adding the device are dropped, so only requests made by the sync would count.
    cam.clearRequests();

    const CliRun r = sync(QStringLiteral("white"), path(QStringLiteral("same.csv")),
        {QStringLiteral("--separator"), QStringLiteral(","), QStringLiteral("--send"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(syncObject(r).value(QStringLiteral("state")).toString(), QStringLiteral("unchanged"));
    for (const char* suffix : files) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(modified(listFile(suffix)), aged[QLatin1String(suffix)]);
    }
    EXPECT_EQ(readFile(white), before);
    EXPECT_EQ(QDir(stateDir() + QStringLiteral("/backup")).entryList(QDir::Files), keptBefore);
    EXPECT_TRUE(cam.requests().empty());
}

TEST_F(CliSyncTest, ASourceThatCannotBeReadOrGivesNoEntryKeepsTheList)
{
    // Three entries, so each case below is checked against the same non-empty list.
    importLists("", whiteLines(3), "", "");
    const QString white = listFile(".lst_white");
    const QByteArray before = readFile(white);
    writeFile(QStringLiteral("empty.txt"), "");
    writeFile(QStringLiteral("heading.txt"), "plate;validity\r\n");
    // None of these three lines yields an entry; the first has an empty plate.
    writeFile(QStringLiteral("invalid.txt"), ";x\r\n...\r\n   \r\n");
    // A folder named like a text file: it exists but is not a file that can be read.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.txt"));
#ifndef _WIN32
    // With no writer, reading a FIFO would wait; this case expects a refusal as unreadable
    // instead.
    ASSERT_EQ(::mkfifo(path(QStringLiteral("fifo.txt")).toLocal8Bit().constData(), 0600), 0);
#endif

    struct SourceCase {
        const char* name;
        QString source;
        QStringList options;
        const char* reason;
    };
    // A source that cannot be opened gives source-unreadable. One that opens but yields no entry
    // (empty, heading only or all invalid) gives source-empty.
    const SourceCase cases[] = {
        {"missing", path(QStringLiteral("missing.txt")), {}, "source-unreadable"},
        {"folder", path(QStringLiteral("folder.txt")), {}, "source-unreadable"},
#ifndef _WIN32
        {"fifo", path(QStringLiteral("fifo.txt")), {}, "source-unreadable"},  // no FIFOs on Windows
#endif
        {"empty", path(QStringLiteral("empty.txt")), {}, "source-empty"},
        {"heading only", path(QStringLiteral("heading.txt")), {QStringLiteral("--first-line"), QStringLiteral("2")},
            "source-empty"},
        {"no valid entry", path(QStringLiteral("invalid.txt")), {}, "source-empty"},
        {"empty standard input", QStringLiteral("-"), {}, "source-empty"},
    };
    for (const SourceCase& s : cases) {
        SCOPED_TRACE(s.name);
        // With no input given, the "-" case finds standard input closed at once, which is an empty
        // source.
        const CliRun r = sync(QStringLiteral("white"), s.source, s.options + QStringList{QStringLiteral("--json")});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(syncObject(r).value(QStringLiteral("reason")).toString(), QLatin1String(s.reason));
        EXPECT_TRUE(r.err.contains(QStringLiteral("the white list stays as it was"))) << r.err.toStdString();
        // No case writes, so each one is compared with the same before bytes.
        EXPECT_EQ(readFile(white), before);
    }

    // Only on request does an empty source empty the list.
    const CliRun allowed
        = sync(QStringLiteral("white"), path(QStringLiteral("empty.txt")), {QStringLiteral("--allow-empty")});
    ASSERT_EQ(allowed.code, 0) << allowed.err.toStdString();
    // With --allow-empty the list file is left at zero bytes.
    EXPECT_EQ(readFile(white), QByteArray());
}

TEST_F(CliSyncTest, ReadsStandardInput)
{
    // The one imported plate, P0000, is absent from the input, so it is removed.
    importLists("", whiteLines(1), "", "");
    const CliRun r = sync(QStringLiteral("white"), QStringLiteral("-"), {}, "NEW1\nNEW2;x\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // LF endings become CRLF, and NEW1, given without a second column, gets an empty one after
    // ";".
    EXPECT_EQ(readFile(listFile(".lst_white")), QByteArray("NEW1;\r\nNEW2;x\r\n"));
}

TEST_F(CliSyncTest, AUrlSourceIsFetchedAndItsFailuresKeepTheList)
{
    importLists("", whiteLines(2), "", "");
    const QString white = listFile(".lst_white");
    // Content-Length comes from body.size(), which counts bytes, so the header matches what is
    // sent even though a non-ASCII letter takes more than one byte.
    const QByteArray body = "U1;x\nÜ2\n";  // UTF-8, declared so: read as UTF-8
    CannedAnswer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body.toStdString());
    // A user name and password in the address go to the server, never to the output or the log.
    const QString url = QStringLiteral("http://user:pw-in-url@%1/export/white.txt").arg(server.host());
    const CliRun r = sync(QStringLiteral("white"), url);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Exactly one request reaches the server.
    EXPECT_EQ(server.requests(), 1);
    // Saved in the list file's own encoding, Windows-1252.
    EXPECT_EQ(readFile(white),
        QByteArray("U1;x\r\n\xDC"
                   "2;\r\n"));
    // The log keeps the address, but without its user name and password.
    const CliRun log = cli({QStringLiteral("log")});
    EXPECT_TRUE(log.out.contains(QStringLiteral("http://%1/export/white.txt").arg(server.host())))
        << log.out.toStdString();
    for (const CliRun& run : {r, log})
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("pw-in-url")));

    const QByteArray after = readFile(white);
    // A second server, which answers 404 with an empty body.
    CannedAnswer missing("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    const CliRun notFound = sync(QStringLiteral("white"), QStringLiteral("http://%1/gone.txt").arg(missing.host()));
    EXPECT_EQ(notFound.code, 1);
    EXPECT_TRUE(notFound.err.contains(QStringLiteral("the server answered HTTP 404"))) << notFound.err.toStdString();
    // Compared with the list the URL sync left, not with the import.
    EXPECT_EQ(readFile(white), after);
}

TEST_F(CliSyncTest, AnHttpsSourceIsCheckedAsACamerasAnswer)
{
#ifdef _WIN32
    // GTEST_SKIP leaves the test body, so nothing below runs on Windows.
    GTEST_SKIP() << "the Windows build's test camera speaks no https (cpp-httplib without OpenSSL)";
#endif
    TestCertificates certificates;
    ASSERT_TRUE(certificates.make());
    importLists("", whiteLines(2), "", "");
    const QByteArray before = readFile(listFile(".lst_white"));
    // A server whose certificate a private authority signed: refused before any request goes out,
    // then, with that authority, reached.
    EmulatorConfig config;
    // The emulator is built here rather than through camera(), so the password that camera() would
    // fill in is set by hand. It lives on this test's stack, not in m_cameras.
    config.password = kTestPassword;
    DeviceEmulator server(config);
    ASSERT_TRUE(server.useTls(certificates.pem(QStringLiteral("named")).toStdString(),
        certificates.key(QStringLiteral("named")).toStdString()));
    ASSERT_TRUE(server.start());
    const QString url = QStringLiteral("https://%1/export/white.txt").arg(host(server));

    // Without --ca-file the private authority is unknown, and the connection stops at the
    // handshake before any request.
    const CliRun untrusted = sync(QStringLiteral("white"), url);
    EXPECT_EQ(untrusted.code, 1);
    EXPECT_TRUE(untrusted.err.contains(QStringLiteral("the server's certificate is signed by no trusted authority")))
        << untrusted.err.toStdString();
    EXPECT_TRUE(server.requests().empty());

    // --ca-file names the authority's PEM file, which lets the same server certificate pass.
    const CliRun trusted
        = sync(QStringLiteral("white"), url, {QStringLiteral("--ca-file"), certificates.pem(QStringLiteral("ca"))});
    // Past the handshake: the server has no such file and says so.
    EXPECT_EQ(trusted.code, 1);
    EXPECT_TRUE(trusted.err.contains(QStringLiteral("the server answered HTTP 404"))) << trusted.err.toStdString();
    // Both failures leave the imported list as it was.
    EXPECT_EQ(readFile(listFile(".lst_white")), before);
}

TEST_F(CliSyncTest, SendReachesTheCamerasAfterAChange)
{
    // All three cameras are registered, but only a and b are named after --send.
    DeviceEmulator& a = camera();
    DeviceEmulator& b = camera();
    DeviceEmulator& other = camera();
    addDevice(host(a));
    addDevice(host(b));
    addDevice(host(other));
    // Before the sync: wiegand W1;1, white OLD1, and black and ignore empty.
    importLists("W1;1\r\n", "OLD1\r\n", "", "");
    writeFile(QStringLiteral("black.txt"), "BL1\r\nBL2\r\n");
    other.clearRequests();
    const CliRun r = sync(QStringLiteral("black"), path(QStringLiteral("black.txt")),
        {QStringLiteral("--send"), host(a), host(b), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each named camera gets every list, not only the synced one. On the camera the black lines
    // carry no ";" and the wiegand entry reads W1$1, while the state file keeps the "BL1;" form.
    for (DeviceEmulator* cam : {&a, &b}) {
        EXPECT_EQ(cam->list("black.txt"), "BL1\r\nBL2\r\n");
        EXPECT_EQ(cam->list("white.txt"), "OLD1\r\n");
        EXPECT_EQ(cam->list("wiegandlist.txt"), "W1$1\r\n");
    }
    // The camera left out of --send gets no request; its requests were cleared just before the
    // run.
    EXPECT_TRUE(other.requests().empty());
    // One JSON line of type device per named camera, each with ok true.
    int devices = 0;
    for (const QJsonObject& o : r.jsonLines())
        if (o.value(QStringLiteral("type")).toString() == QLatin1String("device")) {
            ++devices;
            EXPECT_TRUE(o.value(QStringLiteral("ok")).toBool());
        }
    EXPECT_EQ(devices, 2);

    // A host that is not a device is refused before anything changes.
    writeFile(QStringLiteral("black2.txt"), "BL3\r\n");
    const CliRun unknown = sync(QStringLiteral("black"), path(QStringLiteral("black2.txt")),
        {QStringLiteral("--send"), QStringLiteral("no-such-camera")});
    // Exit code 2, and the black list still holds what the first sync wrote, so the unknown host
    // was caught before any write.
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(readFile(listFile(".lst_black")), QByteArray("BL1;\r\nBL2;\r\n"));
}

TEST_F(CliSyncTest, UsageMistakesAreRefusedBeforeAnythingIsRead)
{
    // A missing source alone would give exit code 1, so code 2 here shows these lines are refused
    // first. They are a plate column of 0 (columns count from 1), one column for both plate and
    // second, both guards together, a percent above 100, a negative count, a bare host word and
    // --parallel.
    const QStringList cases[] = {
        {QStringLiteral("--plate-column"), QStringLiteral("0")},
        {QStringLiteral("--plate-column"), QStringLiteral("2"), QStringLiteral("--second-column"), QStringLiteral("2")},
        {QStringLiteral("--max-changes"), QStringLiteral("1"), QStringLiteral("--max-change-percent"),
            QStringLiteral("5")},
        {QStringLiteral("--max-change-percent"), QStringLiteral("101")},
        {QStringLiteral("--max-changes"), QStringLiteral("-1")},
        {QStringLiteral("cam-a")},
        {QStringLiteral("--parallel"), QStringLiteral("2")},
    };
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const CliRun r = sync(QStringLiteral("white"), path(QStringLiteral("missing.txt")), options);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Try 'kova-list-cli sync --help'."))) << r.err.toStdString();
        // This test runs the program only here, so a state folder could only come from the run
        // under test.
        EXPECT_FALSE(QFileInfo::exists(stateDir())) << "nothing is made before the command line is checked";
    }
}

}  // namespace
