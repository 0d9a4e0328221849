// The client's own limits on what a camera sends back, against answers of a loopback server.

#include "device/HttpClient.h"
#include "common/CannedAnswer.h"
#include "device/FailureReason.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The answer has no Content-Length, so its body ends only when the server closes the connection
// and the client cannot know its size in advance; closeDelimited(1003) gives the headers and then
// 1003 'x'.
std::string closeDelimited(size_t bodyBytes)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + std::string(bodyBytes, 'x');
}

std::string chunked(size_t bodyBytes)
{
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Pieces of 100 bytes, so the last one crosses the limit by a few bytes only.
    for (size_t sent = 0; sent < bodyBytes; sent += 100) {
        // A body of 1003 bytes goes out as ten chunks of 100 (size line "64") and one of 3, then
        // the zero chunk; the body only crosses the limit in its last chunk.
        const size_t n = std::min<size_t>(100, bodyBytes - sent);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        answer += size + std::string(n, 'x') + "\r\n";
    }
    return answer + "0\r\n\r\n";
}

TEST(HttpClientLimit, AnAnswerWithoutLengthThatRunsPastTheLimitIsRefused)
{
    constexpr qint64 kLimit = 1000;
    struct Case {
        const char* name;
        std::string answer;
        bool refused;
    };
    const Case cases[] = {
        {"until close, at the limit", closeDelimited(kLimit), false},
        {"until close, three bytes past", closeDelimited(kLimit + 3), true},
        {"until close, one byte past", closeDelimited(kLimit + 1), true},
        {"chunked, at the limit", chunked(kLimit), false},
        {"chunked, three bytes past", chunked(kLimit + 3), true},
    };
    // Each case gets its own canned server and its own client, so no case sees another's
    // connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedAnswer server(c.answer);
        HttpClient http;
        // The second argument is the limit on the body: exactly kLimit bytes still completes,
        // while one byte more sets tooLarge and clears completed.
        const HttpResponse r = http.get(QStringLiteral("http://%1/live/status").arg(server.host()).toUtf8(), kLimit);
        EXPECT_EQ(r.tooLarge, c.refused);
        EXPECT_EQ(r.completed, !c.refused);
        if (c.refused) {
            EXPECT_EQ(ResponseReason(r, false), FailureReason::TooLarge);
            // A refused answer keeps no more of the body than the limit allowed.
            EXPECT_LE(r.body.size(), kLimit);
        } else {
            EXPECT_EQ(r.body.size(), kLimit);
        }
    }
}

}  // namespace
