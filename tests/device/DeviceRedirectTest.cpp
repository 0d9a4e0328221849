// Redirects of every kind a camera (or a proxy before it) may answer, on loopback.

#include "DeviceEmulator.h"
#include "device/DeviceTransfer.h"

#include <gtest/gtest.h>

namespace {

const char* const kUser = "admin";
// A space, '&' and '=' make the form encoding visible in the login body ("pw+7%26%3D").
const char* const kPassword = "pw 7&=";

EmulatorConfig camera()
{
    EmulatorConfig c;
    c.username = kUser;
    c.password = kPassword;
    return c;
}

THostInfo device(const DeviceEmulator& e)
{
    return {QString::fromStdString(e.hostText()), QString::fromUtf8(kUser), QString::fromUtf8(kPassword)};
}

ListEntry entry(const char* plate)
{
    ListEntry e;
    e.first = QString::fromUtf8(plate);
    e.rowNumber = 1;
    return e;
}

TEST(DeviceRedirect, LoginKeepsMethodAndBodyThroughEveryRedirectStatus)
{
    const std::string body = "username=admin&password=pw+7%26%3D";
    // For 301, 302 and 303, HTTP clients commonly switch a POST to GET on the next hop, so each
    // status checks that the method and body survive.
    for (const int status : {301, 302, 303, 307}) {
        SCOPED_TRACE(status);
        EmulatorConfig c = camera();
        // Two redirects before the real login give three login requests, and the last one lands on
        // "/login?hop=2".
        c.redirects = 2;
        c.redirectStatus = status;
        DeviceEmulator emu(c);
        ASSERT_TRUE(emu.start());
        std::vector<QString> messages;
        TransferEvents events;
        events.error = [&](const QString& m) { messages.push_back(m); };
        {
            HttpClient http;
            DeviceTransfer t(http, events);
            DeviceListSnapshot lists;
            // The list at index 2 is the one uploaded as "black.txt", as checked below.
            lists[2] = {entry("BL1")};
            EXPECT_TRUE(t.SendToDevice(device(emu), lists));
        }
        EXPECT_TRUE(messages.empty());

        // The login and each of its hops: POST with the form, as first sent.
        std::vector<ReceivedRequest> logins;
        for (const ReceivedRequest& r : emu.requests())
            if (r.path.rfind("/login", 0) == 0)
                logins.push_back(r);
        ASSERT_EQ(logins.size(), 3u);
        EXPECT_EQ(logins[2].path, "/login?hop=2");
        for (const ReceivedRequest& r : logins) {
            EXPECT_EQ(r.method, "POST") << r.path;
            EXPECT_EQ(r.body, body) << r.path;
            EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded") << r.path;
            // Every hop, not only the first request, must go out as HTTP/1.0.
            EXPECT_EQ(r.version, "HTTP/1.0") << r.path;
        }
        // The uploads keep theirs as well.
        EXPECT_EQ(emu.list("black.txt"), "BL1\r\n");
        for (const ReceivedRequest& r : emu.requests()) {
            // Uploads under "/access/" must also stay PUT through the redirects.
            if (r.path.rfind("/access/", 0) == 0) {
                EXPECT_EQ(r.method, "PUT") << r.path;
            }
        }
    }
}

}  // namespace
