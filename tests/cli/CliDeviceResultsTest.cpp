// What the command line's sends, restores and audit repairs leave in "device-results.txt" (the
// window's "Last result" column and the mark of a camera holding a mix), and a removed device
// taking its result with it.
#include "CliTest.h"

#include "storage/DeviceResults.h"

namespace {

class CliDeviceResultsTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        importLists("AB12;7\r\n", "WH1;\r\n", "BL1;\r\n", "IG1;\r\n");
    }

    // The file as the window reads it at its next start.
    DeviceResults results() const
    {
        DeviceResults r(stateDir());
        EXPECT_TRUE(r.load());
        return r;
    }
    static void failUploadOf(DeviceEmulator& cam, const char* file)
    {
        EmulatorConfig c = cam.config();
        c.failUpload = file;
        cam.setConfig(c);
    }
};

TEST_F(CliDeviceResultsTest, ASendRecordsEachDevicesResultAndTheMixItLeft)
{
    EmulatorConfig refusing;
    refusing.failLogin = true;
    DeviceEmulator& bad = camera(refusing);
    DeviceEmulator& half = camera();
    failUploadOf(half, "white.txt");
    DeviceEmulator& good = camera();
    for (DeviceEmulator* cam : {&bad, &half, &good})
        addDevice(host(*cam));

    EXPECT_EQ(cli({QStringLiteral("send")}).code, 1);
    DeviceResults after = results();
    const DeviceResult* b = after.find(host(bad));
    const DeviceResult* h = after.find(host(half));
    const DeviceResult* g = after.find(host(good));
    ASSERT_TRUE(b && h && g);
    EXPECT_EQ(b->action, QStringLiteral("send"));
    EXPECT_TRUE(b->failed());
    EXPECT_TRUE(b->text.startsWith(QLatin1String("failed to login"))) << b->text.toStdString();
    EXPECT_FALSE(b->mixed());
    EXPECT_TRUE(h->failed());
    EXPECT_EQ(h->text, QStringLiteral("failed to write white.txt: the camera answered HTTP 500"));
    EXPECT_EQ(h->mix,
        QStringLiteral("wiegandlist.txt was already replaced, white.txt, black.txt and ignore.txt "
                       "were not: the camera holds a mix."));
    EXPECT_TRUE(h->mixTime.isValid());
    EXPECT_TRUE(g->ok);
    EXPECT_TRUE(g->text.isEmpty());

    // A send to one device leaves the others' results as they were; a full send ends the mix.
    failUploadOf(half, "");
    EXPECT_EQ(cli({QStringLiteral("send"), host(half)}).code, 0);
    after = results();
    ASSERT_TRUE(after.find(host(half)));
    EXPECT_TRUE(after.find(host(half))->ok);
    EXPECT_FALSE(after.find(host(half))->mixed());
    ASSERT_TRUE(after.find(host(bad)));
    EXPECT_TRUE(after.find(host(bad))->failed());

    // A removed device takes its result with it; the others keep theirs.
    ASSERT_EQ(cli({QStringLiteral("devices"), QStringLiteral("remove"), host(bad)}).code, 0);
    after = results();
    EXPECT_EQ(after.find(host(bad)), nullptr);
    EXPECT_TRUE(after.find(host(half)));
    EXPECT_TRUE(after.find(host(good)));
}

TEST_F(CliDeviceResultsTest, AnAuditRepairIsRecordedAsTheSendItIs)
{
    DeviceEmulator& inStep = camera();
    DeviceEmulator& differs = camera();
    DeviceEmulator& stops = camera();
    for (DeviceEmulator* cam : {&inStep, &differs, &stops})
        addDevice(host(*cam));
    ASSERT_EQ(cli({QStringLiteral("send"), host(inStep)}).code, 0);
    differs.setList("white.txt", "EXTRA\r\n");
    stops.setList("white.txt", "EXTRA\r\n");
    failUploadOf(stops, "black.txt");
    ASSERT_TRUE(results().find(host(inStep)));
    const DeviceResult before = *results().find(host(inStep));

    EXPECT_EQ(cli({QStringLiteral("audit"), QStringLiteral("--repair")}).code, 1);
    const DeviceResults after = results();
    // The camera in step was not sent to: its result is still that of its last send.
    ASSERT_TRUE(after.find(host(inStep)));
    EXPECT_EQ(after.find(host(inStep))->time, before.time);
    ASSERT_TRUE(after.find(host(differs)));
    EXPECT_EQ(after.find(host(differs))->action, QStringLiteral("send"));
    EXPECT_TRUE(after.find(host(differs))->ok);
    const DeviceResult* s = after.find(host(stops));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->failed());
    EXPECT_EQ(s->mix,
        QStringLiteral("wiegandlist.txt and white.txt were already replaced, black.txt and ignore.txt "
                       "were not: the camera holds a mix."));
}

TEST_F(CliDeviceResultsTest, ARestoreIsRecordedAndEndsAMix)
{
    DeviceEmulator& cam = camera();
    addDevice(host(cam));
    // The first send keeps the camera's lists: the copy a restore sends back.
    ASSERT_EQ(cli({QStringLiteral("send")}).code, 0);
    failUploadOf(cam, "black.txt");
    EXPECT_EQ(cli({QStringLiteral("send")}).code, 1);
    ASSERT_TRUE(results().find(host(cam)));
    EXPECT_TRUE(results().find(host(cam))->mixed());
    failUploadOf(cam, "");
    const CliRun r = cli({QStringLiteral("restore"), host(cam)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const DeviceResults after = results();
    ASSERT_TRUE(after.find(host(cam)));
    EXPECT_EQ(after.find(host(cam))->action, QStringLiteral("restore"));
    EXPECT_TRUE(after.find(host(cam))->ok);
    EXPECT_FALSE(after.find(host(cam))->mixed());
}

}  // namespace
