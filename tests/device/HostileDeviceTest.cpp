// Cameras that misbehave: control characters in a list, answers too large or without end, a slow
// trickle, a login redirected to another host, answers that cannot be the whole list.

#include "DeviceTransferFixture.h"

#include <chrono>
#include <functional>

namespace {

class HostileDevice : public EmulatedCameraTest
{
protected:
    HostileDevice()
        : EmulatedCameraTest("pw-7")
    {}
};

TEST_F(HostileDevice, ControlCharactersInAReceivedListAreRemovedAndCounted)
{
    // A zero inside the second entry, and a "plate" of a megabyte of zeros as an unasked-for
    // compressed body would give.
    emu.setList(
        "white.txt", std::string("AB1\r\nAB") + '\0' + "2\r\nAB3;20240101-20241231;00:00-23:59(1111111)\r\nAB4\r\n");
    emu.setList("black.txt", "BL" + std::string(1 << 20, '\0') + "1\r\n");
    emu.setList("wiegandlist.txt",
        std::string("W\x01"
                    "1$12\x02"
                    "3\r\n"));
    DeviceTransfer t(http, events());
    const ReceiveResult r = t.ReceiveFromDevice(device(emu));
    ASSERT_TRUE(r.ok) << allMessages();
    ASSERT_TRUE(r.lists[1].has_value());
    const ListRows& white = *r.lists[1];
    ASSERT_EQ(white.size(), 4u);
    EXPECT_EQ(white[1].first, "AB2");
    EXPECT_EQ(white[2].second, "20240101-20241231;00:00-23:59(1111111)");
    EXPECT_EQ(r.cleaned[1], 1);
    ASSERT_EQ(r.lists[2]->size(), 1u);
    EXPECT_EQ((*r.lists[2])[0].first, "BL1");
    EXPECT_EQ(r.cleaned[2], 1);
    ASSERT_EQ(r.lists[0]->size(), 1u);
    EXPECT_EQ((*r.lists[0])[0].first, "W1");
    EXPECT_EQ((*r.lists[0])[0].second, "123");
    EXPECT_EQ(r.cleaned[0], 1);
    EXPECT_EQ(r.cleaned[3], 0);
}

// Enough lines that half of them is still a list that would read well.
std::string manyPlates(const char* prefix, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += prefix + std::to_string(i) + "\r\n";
    return out;
}

TEST_F(HostileDevice, AnAnswerThatCannotBeTheWholeListFailsTheDeviceAndReplacesNoList)
{
    struct Case {
        const char* name;
        std::function<void(EmulatorConfig&)> misbehave;
        const char* why;
    };
    const Case cases[] = {
        {"gzip", [](EmulatorConfig& c) { c.contentEncoding = "gzip"; },
            "it came encoded as gzip, which was not asked for"},
        {"other encoding", [](EmulatorConfig& c) { c.contentEncoding = "br"; },
            "it came encoded as br, which was not asked for"},
        {"longer than announced", [](EmulatorConfig& c) { c.excessBody = true; },
            "it carried more bytes than its announced length"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        configure([&](EmulatorConfig& c) {
            c = camera();
            k.misbehave(c);
        });
        emu.setList("wiegandlist.txt", "W1$1\r\nW2$2\r\n");
        emu.setList("white.txt", manyPlates("WH", 2000));
        emu.setList("black.txt", manyPlates("BL", 50));
        emu.setList("ignore.txt", "IG1\r\nIG2\r\n");
        messages.clear();
        DeviceTransfer t(http, events());
        const ReceiveResult r = t.ReceiveFromDevice(device(emu));
        EXPECT_FALSE(r.ok);
        for (const auto& list : r.lists)
            EXPECT_FALSE(list.has_value());
        EXPECT_EQ(r.report.failure.code(), "bad-answer");
        const QString words = QStringLiteral("the camera's answer cannot be the whole file (%1)").arg(k.why);
        EXPECT_EQ(r.report.failure.reasonText, words);
        ASSERT_EQ(messages.size(), 4u) << allMessages();
        EXPECT_EQ(messages[0],
            QStringLiteral("Error: %1 - failed to get wiegandlist.txt: %2").arg(device(emu).hostname, words));

        // A send that keeps the camera's lists first never begins on such answers.
        SendOptions keep;
        bool kept = false;
        keep.keep = [&](const THostInfo&, const DeviceFiles&, QString*) { return kept = true; };
        t.setSendOptions(keep);
        emu.clearRequests();
        EXPECT_FALSE(t.SendToDevice(device(emu), sampleLists()));
        EXPECT_FALSE(kept);
        EXPECT_EQ(t.lastFailure().code(), "backup-failed");
        EXPECT_TRUE(t.lastFailure().reasonText.contains(words)) << t.lastFailure().reasonText.toStdString();
        EXPECT_TRUE(requestsTo(emu, "PUT").empty());
    }
}

TEST_F(HostileDevice, TheLastLineWithoutALineEndIsAnEntry)
{
    emu.setList("wiegandlist.txt", "W1$1\r\nW2$2");
    emu.setList("white.txt", "WH1\nWH2;20240101-20241231;00:00-23:59(1111111)");
    emu.setList("black.txt", "BL1");
    emu.setList("ignore.txt", "IG1\rIG\xC3\x9C");
    DeviceTransfer t(http, events());
    const ReceiveResult r = t.ReceiveFromDevice(device(emu));
    ASSERT_TRUE(r.ok) << allMessages();
    ASSERT_EQ(r.lists[0]->size(), 2u);
    EXPECT_EQ((*r.lists[0])[1].second, "2");
    ASSERT_EQ(r.lists[1]->size(), 2u);
    EXPECT_EQ((*r.lists[1])[1].second, "20240101-20241231;00:00-23:59(1111111)");
    ASSERT_EQ(r.lists[2]->size(), 1u);
    ASSERT_EQ(r.lists[3]->size(), 2u);
    EXPECT_EQ((*r.lists[3])[1].first, QStringLiteral("IG\u00DC"));
    EXPECT_EQ(r.invalid, (std::array<qsizetype, 4>{}));
}

TEST_F(HostileDevice, BytesThatAreNotUtf8AreRemovedAndCountedNotReplaced)
{
    // Under the declared UTF-8: a lone byte inside a plate, a sequence cut short before a line end,
    // one cut off at the very end, and a valid letter that stays.
    emu.setList("white.txt",
        "AB\xFF"
        "1\r\nAB2\xE2\x82\r\n\xC3\x9C"
        "B3\r\nAB4\xC3");
    emu.setList("black.txt", "BL1\r\n");
    DeviceTransfer t(http, events());
    const ReceiveResult r = t.ReceiveFromDevice(device(emu));
    ASSERT_TRUE(r.ok) << allMessages();
    const ListRows& white = *r.lists[1];
    ASSERT_EQ(white.size(), 4u);
    EXPECT_EQ(white[0].first, "AB1");
    EXPECT_EQ(white[1].first, "AB2");
    EXPECT_EQ(white[2].first,
        QStringLiteral("\u00DC"
                       "B3"));
    EXPECT_EQ(white[3].first, "AB4");
    EXPECT_EQ(r.invalid[1], 3);
    EXPECT_EQ(r.cleaned[1], 0);
    EXPECT_EQ(r.invalid[2], 0);
    EXPECT_EQ(InvalidBytesMessage(3),
        "3 entries held bytes that are not UTF-8 although the camera declared UTF-8; they were removed.");

    // Read as text (a preview, the check after a send) the same bytes are left out.
    QStringList lines;
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    ASSERT_TRUE(t.DownloadList(device(emu), "access", lines, "white.txt"));
    EXPECT_EQ(lines,
        QStringList({"AB1", "AB2",
            QStringLiteral("\u00DC"
                           "B3"),
            "AB4"}));
}

TEST_F(HostileDevice, StatusAnswerIsLimitedToOneMegabyte)
{
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    configure([](EmulatorConfig& c) { c.statusBytes = 1000000; });
    EXPECT_TRUE(t.CheckDeviceVersion(device(emu))) << allMessages();  // blanks after the JSON are fine
    configure([](EmulatorConfig& c) { c.statusBytes = (1 << 20) + 1; });
    EXPECT_FALSE(t.CheckDeviceVersion(device(emu)));
    configure([](EmulatorConfig& c) {
        c.statusBytes = 0;
        c.endlessStatus = true;
    });
    EXPECT_FALSE(t.CheckDeviceVersion(device(emu)));
    ASSERT_EQ(messages.size(), 2u);
    for (const QString& m : messages)
        EXPECT_EQ(m.toStdString(),
            "Error: " + emu.hostText()
                + " - KOVA software version incompatible, please update: the answer is larger than allowed");
}

TEST_F(HostileDevice, EndlessListFailsAtTheLimitAndTheOtherListsStillArrive)
{
    EXPECT_EQ(kMaxListBytes, qint64(512) << 20);
    emu.setList("ignore.txt", "IG1\r\n");
    configure([](EmulatorConfig& c) { c.endlessList = true; });
    DeviceTransfer t(http, events());
    t.setMaxListBytes(1 << 20);
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    QStringList lines{"kept"};
    EXPECT_FALSE(t.DownloadList(device(emu), "access", lines, "white.txt"));
    EXPECT_EQ(lines, QStringList{"kept"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(),
        "Error: " + emu.hostText() + " - failed to get white.txt: the answer is larger than allowed");

    // A list within the limit still comes in whole.
    configure([](EmulatorConfig& c) { c.endlessList = false; });
    EXPECT_TRUE(t.DownloadList(device(emu), "access", lines, "ignore.txt"));
    EXPECT_EQ(lines, QStringList{"IG1"});
}

TEST_F(HostileDevice, LoginRedirectToAnotherHostIsAFailedLoginAndSendsNothingThere)
{
    DeviceEmulator other(camera());
    ASSERT_TRUE(other.start("127.0.0.1", 0));
    configure(
        [&](EmulatorConfig& c) { c.loginRedirect = "http://localhost:" + std::to_string(other.port()) + "/login"; });
    DeviceTransfer t(http, events());
    EXPECT_FALSE(t.DeviceLogin(device(emu)));
    EXPECT_TRUE(other.requests().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(),
        "Error: " + emu.hostText()
            + " - failed to login admin: the login was "
              "redirected to another host (http://localhost:"
            + std::to_string(other.port())
            + "/login), which is not "
              "followed");

    // The same host on another port is followed, and the form goes along.
    messages.clear();
    configure(
        [&](EmulatorConfig& c) { c.loginRedirect = "http://127.0.0.1:" + std::to_string(other.port()) + "/login"; });
    EXPECT_TRUE(t.DeviceLogin(device(emu))) << allMessages();
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0].method, "POST");
    EXPECT_EQ(other.requests()[0].body, "username=admin&password=pw-7");
}

TEST_F(HostileDevice, TimeLimitEndsATrickleAsAFailureWithItsReason)
{
    // The status answer would take over an hour at two bytes a second; the limit is ample for the
    // login however busy the machine is, so only the limit can end the status request.
    configure([](EmulatorConfig& c) {
        c.trickleBytesPerSecond = 2;
        c.statusBytes = 8192;
    });
    DeviceTransfer t(http, events());
    t.limitTime(std::chrono::milliseconds(6000));
    EXPECT_TRUE(t.DeviceLogin(device(emu)));
    EXPECT_FALSE(t.CheckDeviceVersion(device(emu)));
    // Later requests of the same device fail too (the empty list would otherwise arrive).
    QStringList lines;
    EXPECT_FALSE(t.DownloadList(device(emu), "access", lines, "white.txt"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].endsWith(": the time allowed for the device ran out")) << allMessages();
    EXPECT_TRUE(messages[1].endsWith(": the time allowed for the device ran out")) << allMessages();

    // A new limit for the next device starts afresh; without one the trickle arrives in full.
    messages.clear();
    configure([](EmulatorConfig& c) {
        c.trickleBytesPerSecond = 200;
        c.statusBytes = 0;
    });
    t.limitTime(std::chrono::milliseconds(0));
    EXPECT_TRUE(t.CheckDeviceVersion(device(emu))) << allMessages();
}

}  // namespace
