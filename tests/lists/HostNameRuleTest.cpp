// What the host field of a device may hold.
#include "lists/HostNameRule.h"

#include <gtest/gtest.h>

// Each case pairs an entered text with a fragment the message from HostNameProblem must contain,
// so an accepted host may carry a scheme, a trailing slash, a bracketed IPv6 address or a port
// from 1 to 65535, and one problem is reported per rejected input.
TEST(HostNameRuleTest, OneHostWithAnOptionalPortAndScheme)
{
    const struct {
        const char* entered;
        const char* problemPart;  // empty: accepted
    } cases[] = {
        {"gate-1", ""},
        {"192.168.1.20", ""},
        {"192.168.1.20:8080", ""},
        {"cam_7.site.example", ""},
        {"https://gate-1/", ""},
        {"HTTP://gate-1:80", ""},
        {"[fe80::1]", ""},
        {"[fe80::1]:443", ""},
        {"gate-1:1", ""},
        {"gate-1:65535", ""},
        {"", "must not be empty"},
        {"gate 1", "must not hold blanks"},
        {" gate-1", "must not hold blanks"},
        {"gate-1\t", "must not hold blanks"},
        {"gate-1:0", "from 1 to 65535"},
        {"gate-1:65536", "from 1 to 65535"},
        {"gate-1:", "from 1 to 65535"},
        {"gate-1:80a", "from 1 to 65535"},
        {"gate-1:-1", "from 1 to 65535"},
        {"gate-1:8080:90", "from 1 to 65535"},
        {"gate-1,gate-2", "one host"},
        {"gate-1;gate-2", "one host"},
        {"gate-1/status", "one host"},
        {":8080", "must not be empty"},
        {"gate#1", "must not hold \"#\""},
        {"..gate", "is no host name"},
        {"[fe80::1", "must end in"},
        {"[fe80::1]x", "Only a port"},
        {"[gate-1]", "no IPv6 address"},
    };
    for (const auto& c : cases) {
        // Puts the entered text into every failure message of this loop pass.
        SCOPED_TRACE(c.entered);
        const QString problem = HostNameProblem(QString::fromLatin1(c.entered));
        // Tests only the first character, so an empty fragment selects the accepted branch;
        // contains() lets the rest of the message wording vary.
        if (*c.problemPart)
            EXPECT_TRUE(problem.contains(QLatin1String(c.problemPart))) << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}
