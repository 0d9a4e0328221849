// Camera groups from the command line: devices in groups, their lists, and what each camera is sent.
#include "CliTest.h"

#include <QJsonArray>

namespace {

class CliGroupsTest : public CliTest
{
protected:
    // Three cameras: one in Staff, one in Delivery, one in no group; shared lists and two groups.
    void SetUp() override
    {
        CliTest::SetUp();
        staff = &camera();
        delivery = &camera();
        plain = &camera();
        addGroupDevice(*staff, {"--group", "Staff"});
        addGroupDevice(*delivery, {"--group", "Delivery"});
        addDevice(host(*plain));
        importLists("W1;100\r\nW2;101\r\n", "S1\r\nBOTH;20260101-20261231;08:00-17:00(1111100)\r\n", "B1\r\n",
            "I1\r\n");
        importGroup("staff", "wiegand", "W1;200\r\n");
        importGroup("Staff", "white", "ST1\r\nBOTH;20260101-20261231;00:00-23:59(1111111)\r\n");
        importGroup("Delivery", "black", "DL1\r\n");
    }

    void addGroupDevice(const DeviceEmulator& cam, const QStringList& options)
    {
        const CliRun r = cli(QStringList{"devices", "add", host(cam), "--user", "admin"} + options,
            QByteArray(kTestPassword) + '\n');
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    void importGroup(const QString& group, const QString& list, const QByteArray& bytes)
    {
        const QString file = QStringLiteral("group-%1-%2.txt").arg(group, list);
        writeFile(file, bytes);
        const CliRun r = cli({"import", "--group", group, "--list", list, path(file)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    static std::array<std::string, 4> held(const DeviceEmulator& e)
    {
        return {e.list("wiegandlist.txt"), e.list("white.txt"), e.list("black.txt"), e.list("ignore.txt")};
    }

    DeviceEmulator* staff = nullptr;
    DeviceEmulator* delivery = nullptr;
    DeviceEmulator* plain = nullptr;
};

TEST_F(CliGroupsTest, EachCameraIsSentTheSharedListsWithItsGroupsMergedIn)
{
    const CliRun groups = cli({"groups"});
    ASSERT_EQ(groups.code, 0) << groups.err.toStdString();
    EXPECT_EQ(groups.outLines(),
        (QStringList{"Delivery\tdevices: " + host(*delivery) + "\twiegand 0, white 0, black 1, ignore 0",
            "Staff\tdevices: " + host(*staff) + "\twiegand 1, white 2, black 0, ignore 0"}));

    const CliRun sent = cli({"send"});
    ASSERT_EQ(sent.code, 0) << sent.err.toStdString();
    // Written out by hand: the group's entries first, then the shared entries whose plate the
    // group does not hold; BOTH goes with the group's validity, W1 with its id-number.
    EXPECT_EQ(held(*staff), (std::array<std::string, 4>{"W1$200\r\nW2$101\r\n",
                                "ST1\r\nBOTH;20260101-20261231;00:00-23:59(1111111)\r\nS1\r\n", "B1\r\n", "I1\r\n"}));
    EXPECT_EQ(held(*delivery), (std::array<std::string, 4>{"W1$100\r\nW2$101\r\n",
                                   "S1\r\nBOTH;20260101-20261231;08:00-17:00(1111100)\r\n", "DL1\r\nB1\r\n", "I1\r\n"}));
    EXPECT_EQ(held(*plain), (std::array<std::string, 4>{"W1$100\r\nW2$101\r\n",
                                "S1\r\nBOTH;20260101-20261231;08:00-17:00(1111100)\r\n", "B1\r\n", "I1\r\n"}));

    // The preview compares each camera with its own merged lists: all in step now.
    const CliRun same = cli({"send", "--dry-run"});
    EXPECT_EQ(same.code, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.contains("Nothing was sent: 0 cameras would change, 3 hold")) << same.out.toStdString();
    // A change in the Staff group's white list shows for its camera alone.
    importGroup("Staff", "white", "ST1\r\nST2\r\nBOTH;20260101-20261231;00:00-23:59(1111111)\r\n");
    const CliRun changed = cli({"send", "--dry-run", "--entries"});
    EXPECT_EQ(changed.code, 0) << changed.err.toStdString();
    EXPECT_TRUE(changed.out.contains(host(*staff) + ": a send would change")) << changed.out.toStdString();
    EXPECT_TRUE(changed.out.contains("\n    + ST2\n")) << changed.out.toStdString();
    EXPECT_TRUE(changed.out.contains(host(*delivery) + ": holds the PC's lists already"));
    EXPECT_TRUE(changed.out.contains(host(*plain) + ": holds the PC's lists already"));
    // And the audit likewise.
    const CliRun audit = cli({"audit", "--json"});
    EXPECT_EQ(audit.code, 1);
    for (const QJsonObject& o : audit.jsonLines())
        if (o.value("type") == "audit")
            EXPECT_EQ(o.value("state").toString(), o.value("host") == host(*staff) ? "differs" : "in-step");
}

TEST_F(CliGroupsTest, ACameraThatCannotHoldItsListsIsNotContacted)
{
    addGroupDevice(*staff, {"--largest", "2"});  // Staff's merged white list holds 3
    staff->clearRequests();
    const CliRun r = cli({"send", "--json"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(staff->requests().empty()) << "not even a login";
    bool reported = false;
    for (const QJsonObject& o : r.jsonLines()) {
        if (o.value("type") != "summary")
            continue;
        const QJsonObject f = o.value("failures").toArray().at(0).toObject();
        EXPECT_EQ(f.value("host").toString(), host(*staff));
        EXPECT_EQ(f.value("reason").toString(), "too-many-entries");
        EXPECT_EQ(f.value("text").toString(),
            "failed to write white.txt: the list holds 3 entries, the camera takes at most 2; nothing was sent");
        EXPECT_EQ(o.value("succeeded").toArray().size(), 2);
        reported = true;
    }
    EXPECT_TRUE(reported) << r.out.toStdString();
    EXPECT_EQ(held(*plain)[3], "I1\r\n");
    // The log says so too.
    const CliRun log = cli({"log"});
    EXPECT_TRUE(log.out.contains("too-many-entries")) << log.out.toStdString();
    // The group and largest list stay with the device when it is updated without them.
    const CliRun devices = cli({"devices", "--json"});
    for (const QJsonObject& o : devices.jsonLines())
        if (o.value("host") == host(*staff)) {
            EXPECT_EQ(o.value("group").toString(), "Staff");
            EXPECT_EQ(o.value("largest").toInt(), 2);
        }
}

TEST_F(CliGroupsTest, ListCommandsWorkOnAGroupsLists)
{
    const CliRun found = cli({"find", "both", "--group", "STAFF"});
    EXPECT_EQ(found.code, 0) << found.err.toStdString();
    EXPECT_EQ(found.outLines(), QStringList{"white\t2\tBOTH\t20260101-20261231;00:00-23:59(1111111)"});
    EXPECT_EQ(cli({"find", "ST1"}).code, 1) << "not on the shared lists";

    EXPECT_EQ(cli({"export", "--group", "Delivery", "--list", "black", path("out.txt")}).code, 0);
    EXPECT_EQ(readFile(path("out.txt")), "DL1;\r\n");
    const CliRun unknown = cli({"export", "--group", "Visitors", "--list", "black", path("out2.txt")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains("There is no group Visitors; the groups are: Delivery, Staff"));

    // Shared black B1 and the Staff group's white B1: its camera would see B1 on both.
    importGroup("Staff", "white", "B-1\r\n");
    const CliRun lint = cli({"lint", "--group", "Staff", "--json"});
    EXPECT_EQ(lint.code, 1);
    bool found2 = false;
    for (const QJsonObject& o : lint.jsonLines())
        if (o.value("kind") == "group-white-and-black") {
            EXPECT_EQ(o.value("plate").toString(), "B-1");
            EXPECT_EQ(o.value("white").toString(), "group");
            EXPECT_EQ(o.value("black").toString(), "shared");
            found2 = true;
        }
    EXPECT_TRUE(found2) << lint.out.toStdString();
    const CliRun all = cli({"lint"});
    EXPECT_TRUE(all.out.contains("Staff\tgroup-white-and-black\tOn white and black list once merged: B-1"))
        << all.out.toStdString();
    EXPECT_EQ(cli({"lint", "--group", "Delivery"}).code, 0);
}

}  // namespace
