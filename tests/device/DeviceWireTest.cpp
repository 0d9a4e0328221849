// What a send and a receive put on the wire and read from it: login form, cookies, bodies,
// content types and charsets.

#include "DeviceTransferFixture.h"

namespace {

// The receive here makes six requests: the login, the status read and four list downloads. Only
// the login goes out without a cookie. Every request after it must repeat the same value, which
// must match the session pattern of 32 lowercase hex digits.
TEST_F(DeviceTransferTest, SessionCookieGoesBackWithEveryLaterRequest)
{
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.ReceiveFromDevice(device(emu)).ok);
    const auto reqs = emu.requests();
    // Six requests means one login and no repeat of the login inside the receive.
    ASSERT_EQ(reqs.size(), 6u);
    EXPECT_FALSE(reqs[0].hasHeader("Cookie"));
    const std::string cookie = reqs[1].header("Cookie");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KOVASESSION=[0-9a-f]{32}$"))
                    .match(QString::fromStdString(cookie))
                    .hasMatch())
        << cookie;
    // The loop starts at 1 because the login at index 0 was already checked to carry no Cookie
    // header. Each later request's path is printed on failure, so a mismatch shows which download
    // lost the cookie.
    for (size_t i = 1; i < reqs.size(); ++i)
        EXPECT_EQ(reqs[i].header("Cookie"), cookie) << reqs[i].path;
}

// Only the client's password is changed, and the emulator still expects its configured one. So
// DeviceLogin returns false and raises exactly one error event, worded "Error: <host> - <step>:
// <reason>".
TEST_F(DeviceTransferTest, WrongPasswordFailsTheLogin)
{
    THostInfo host = device(emu);
    host.password = QStringLiteral("wrong");
    DeviceTransfer t(http, events());
    EXPECT_FALSE(t.DeviceLogin(host));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
        QStringLiteral("Error: %1 - failed to login admin: the camera refused the user name or password")
            .arg(host.hostname));
}

// The user name mixes a space, '&', '=' and a two-byte UTF-8 sequence. In the form body a space
// becomes '+', '&' becomes %26, '=' becomes %3D, and each UTF-8 byte is percent-encoded on its
// own, so "op er&a=t" plus the two bytes gives "op+er%26a%3Dt%C3%A9". The fixture's password goes
// through the same rules.
TEST_F(DeviceTransferTest, FormEncodedCredentialsArriveIntact)
{
    const char* user = "op er&a=t\xC3\xA9";
    // Both the emulator's expected user and the client's user must be this same string, or the
    // login fails before the body can be compared.
    configure([&](EmulatorConfig& c) { c.username = user; });
    THostInfo host = device(emu);
    host.username = QString::fromUtf8(user);
    DeviceTransfer t(http, events());
    EXPECT_TRUE(t.DeviceLogin(host));
    const auto posts = requestsTo(emu, "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, "username=op+er%26a%3Dt%C3%A9&password=pw+7%26%3D%C3%A9");
}

// The login is posted as HTTP/1.0 and the status read that follows uses HTTP/1.1. Both ask to keep
// the connection alive.
TEST_F(DeviceTransferTest, LoginRequestOnTheWire)
{
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    ASSERT_TRUE(t.CheckDeviceVersion(device(emu)));
    const auto reqs = emu.requests();
    ASSERT_EQ(reqs.size(), 2u);
    const ReceivedRequest& login = reqs[0];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.path, "/login");
    EXPECT_EQ(login.version, "HTTP/1.0");
    const std::string body = "username=admin&password=pw+7%26%3D%C3%A9";
    EXPECT_EQ(login.body, body);
    EXPECT_EQ(login.header("Content-Type"), "application/x-www-form-urlencoded");
    // Content-Length counts bytes of the encoded body, not characters of the password.
    EXPECT_EQ(login.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(login.header("Host"), emu.hostText());
    EXPECT_EQ(login.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(login.header("Accept-Encoding"), "identity");
    EXPECT_EQ(login.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(login.header("Connection"), "keep-alive");
    EXPECT_FALSE(login.hasHeader("Cookie"));
    EXPECT_FALSE(login.hasHeader("Expect"));

    const ReceivedRequest& status = reqs[1];
    EXPECT_EQ(status.method, "GET");
    EXPECT_EQ(status.path, "/live/status");
    EXPECT_EQ(status.version, "HTTP/1.1");
    EXPECT_EQ(status.header("Connection"), "keep-alive");
    // A GET with an empty body announces no length at all, rather than a zero length.
    EXPECT_FALSE(status.hasHeader("Content-Length"));
    EXPECT_EQ(status.body, "");
}

// Even an empty list is uploaded as a PUT with a multipart body. A non-empty list puts each line
// followed by CRLF into the single "list" part.
TEST_F(DeviceTransferTest, UploadBodiesArriveByteForByte)
{
    DeviceTransfer t(http, events());
    const THostInfo host = device(emu);
    ASSERT_TRUE(t.DeviceLogin(host));
    // The empty list comes first, so the first PUT carries an empty part and the emulator ends up
    // holding an empty file.
    ASSERT_TRUE(t.UploadList(host, QStringLiteral("access"), {}, QStringLiteral("ignore.txt")));
    ASSERT_TRUE(t.UploadList(host, QStringLiteral("access"),
        {QStringLiteral("AB12"),
            QString::fromUtf8("\xC3\x89"
                              "X;a;b")},
        QStringLiteral("black.txt")));
    const auto puts = requestsTo(emu, "PUT");
    ASSERT_EQ(puts.size(), 2u);
    // Two lines give "AB12\r\n" plus the second line plus "\r\n". An empty list gives no bytes at
    // all, not a lone CRLF.
    const char* values[] = {"", "AB12\r\n\xC3\x89X;a;b\r\n"};
    const char* files[] = {"ignore.txt", "black.txt"};
    for (size_t i = 0; i < 2; ++i) {
        const std::string type = puts[i].header("Content-Type");
        // The boundary is eight dashes and fifteen digits, and it changes per upload. It is
        // captured here so the exact expected body can be rebuilt around it.
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("^multipart/form-data; boundary=(-{8}\\d{15})$"))
                  .match(QString::fromStdString(type));
        ASSERT_TRUE(m.hasMatch()) << type;
        const std::string boundary = m.captured(1).toStdString();
        const std::string expected = "--" + boundary
            + "\r\n"
              "Content-Disposition: form-data; name=\"list\"; filename=\""
            + files[i]
            + "\"\r\n"
              "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
              "Content-Transfer-Encoding: binary\r\n"
              "\r\n"
            + values[i]
            + "\r\n"
              "--"
            + boundary + "--\r\n";
        EXPECT_EQ(puts[i].body, expected);
        // The announced length must equal the bytes of the whole multipart body, from the opening
        // boundary to the closing "--\r\n".
        EXPECT_EQ(puts[i].header("Content-Length"), std::to_string(expected.size()));
        EXPECT_EQ(puts[i].version, "HTTP/1.1");
        EXPECT_EQ(puts[i].path, std::string("/access/") + files[i] + "/file");
    }
    EXPECT_EQ(emu.list("ignore.txt"), "");
    EXPECT_EQ(emu.list("black.txt"), values[1]);
}

// A send followed by a receive gives twelve requests. The status GET and the bodiless downloads
// still carry the form content type, and only the four uploads carry a multipart type.
TEST_F(DeviceTransferTest, EachRequestOfASendAndAReceiveCarriesItsContentType)
{
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.SendToDevice(device(emu), sampleLists()));
    ASSERT_TRUE(t.ReceiveFromDevice(device(emu)).ok);
    const auto reqs = emu.requests();
    ASSERT_EQ(reqs.size(), 12u);
    const std::string form = "application/x-www-form-urlencoded";
    // Send: login, status, four uploads.
    EXPECT_EQ(reqs[0].header("Content-Type"), form);
    EXPECT_EQ(reqs[1].header("Content-Type"), form);
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(reqs[i].header("Content-Type").rfind("multipart/form-data; boundary=--------", 0), 0u) << i;
    // Receive: login, status and four downloads, all without a body.
    for (size_t i = 6; i < 12; ++i)
        EXPECT_EQ(reqs[i].header("Content-Type"), form) << reqs[i].path;
    // What the client sends next carries the form's type, not one left from an upload.
    ASSERT_TRUE(t.CheckDeviceVersion(device(emu)));
    EXPECT_EQ(emu.requests().back().header("Content-Type"), form);
}

// Every request of a send that keeps the camera's lists and reads each upload back, as a camera
// has always received it: the type, the HTTP version and the connection header of each.
TEST_F(DeviceTransferTest, RequestsOfASendWithKeepAndCheckOnTheWire)
{
    // With keep and checkAfterSend both on, one send makes fourteen requests: login, status, four
    // list reads for keep, then a PUT and a read-back GET for each file. Each SendToDevice logs in
    // afresh.
    SendOptions options;
    options.checkAfterSend = true;
    options.keep = [](const THostInfo&, const DeviceFiles&, QString*) { return true; };
    DeviceTransfer t(http, events());
    t.setSendOptions(options);
    ASSERT_TRUE(t.SendToDevice(device(emu), sampleLists()));
    ASSERT_TRUE(t.SendToDevice(device(emu), sampleLists()));
    const std::string form = "application/x-www-form-urlencoded";
    const std::string multipart = "multipart/form-data; boundary=--------";
    struct Expected {
        const char* method;
        const char* path;
        std::string type;  // the whole type, or the start of a multipart one
        const char* version;
    };
    std::vector<Expected> want{{"POST", "/login", form, "HTTP/1.0"}, {"GET", "/live/status", form, "HTTP/1.1"}};
    const char* files[] = {"wiegandlist.txt", "white.txt", "black.txt", "ignore.txt"};
    for (const char* f : files)
        want.push_back({"GET", f, form, "HTTP/1.1"});
    for (const char* f : files) {
        want.push_back({"PUT", f, multipart, "HTTP/1.1"});
        want.push_back({"GET", f, "", "HTTP/1.1"});
    }
    const auto reqs = emu.requests();
    // Two sends give twice the expected sequence, and the index modulo the sequence length maps
    // the second send onto the same expectations.
    ASSERT_EQ(reqs.size(), 2 * want.size());
    for (size_t i = 0; i < reqs.size(); ++i) {
        const Expected& w = want[i % want.size()];
        const ReceivedRequest& r = reqs[i];
        EXPECT_EQ(r.method, w.method) << i;
        // The path is matched as a substring, because a file's request path wraps the file name,
        // as in /access/white.txt/file.
        EXPECT_NE(r.path.find(w.path), std::string::npos) << i << " " << r.path;
        EXPECT_EQ(r.version, w.version) << i << " " << r.path;
        EXPECT_EQ(r.header("Connection"), "keep-alive") << i << " " << r.path;
        if (w.type == multipart)
            EXPECT_EQ(r.header("Content-Type").rfind(multipart, 0), 0u) << i << " " << r.path;
        else
            EXPECT_EQ(r.header("Content-Type"), w.type) << i << " " << r.path;
        // An empty expected type means the read-back GET must send no Content-Type header at all,
        // not an empty one.
        EXPECT_EQ(r.hasHeader("Content-Type"), !w.type.empty()) << i << " " << r.path;
    }
}

// The wiegand body ends lines with CRLF, LF alone and CR alone. Of its six lines, only three yield
// AB12 with 123: the plain one, the one whose third '$' field is dropped, and the repeated one, so
// duplicates are kept. The lines with value 0, with an empty value and with no '$' give nothing.
TEST_F(DeviceTransferTest, ReceivedLinesFollowTheListRules)
{
    emu.setList("wiegandlist.txt", "AB12$123\r\nAB12$123$9\nAB12$0\rAB12$\r\nNOID\r\nAB12$123\r\n");
    emu.setList("white.txt", "AB12\r\nAB12;X\r\nAB12;a;b;c\r\n\r\nAB12;\r\n");
    emu.setList("black.txt", "");
    // This body has no final line break, yet its last line is still read, and everything after the
    // first ';' becomes the value.
    emu.setList("ignore.txt", "\xC3\x89Z;20231220-20231221;00:00-23:59(1111111)");
    DeviceTransfer t(http, events());
    const ReceiveResult got = t.ReceiveFromDevice(device(emu));
    ASSERT_TRUE(got.ok);
    expectSameEntries(*got.lists[0], {entry("AB12", "123"), entry("AB12", "123"), entry("AB12", "123")});
    // The white list's five lines, the blank one included, yield only these two entries.
    expectSameEntries(*got.lists[1], {entry("AB12", ""), entry("AB12", "a;b")});
    // An empty body gives an empty list rather than a failure.
    expectSameEntries(*got.lists[2], {});
    expectSameEntries(*got.lists[3], {entry("\xC3\x89Z", "20231220-20231221;00:00-23:59(1111111)")});
}

// Without a charset the body is decoded as Latin-1. The single byte 0xC9 becomes the character
// whose UTF-8 form is C3 89, which the expectation spells in UTF-8.
TEST_F(DeviceTransferTest, ListWithoutCharsetIsReadAsLatin1)
{
    configure([](EmulatorConfig& c) { c.listContentType = "text/plain"; });
    emu.setList("white.txt", "\xC9Z1\r\n");
    DeviceTransfer t(http, events());
    ASSERT_TRUE(t.DeviceLogin(device(emu)));
    QStringList lines;
    ASSERT_TRUE(t.DownloadList(device(emu), QStringLiteral("access"), lines, QStringLiteral("white.txt")));
    EXPECT_EQ(lines, QStringList{QString::fromUtf8("\xC3\x89Z1")});
}

}  // namespace
