// The bytes moved over several requests, from libcurl's running count of each.
#include "device/DataActivity.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DataActivityTest, CountsEveryRequestsBytesOnce)
{
    const struct {
        const char* what;
        std::vector<qint64> counts;  // what the progress callback reported, in order
        qint64 moved;
    } cases[] = {
        {"one request, repeated reports", {0, 0, 100, 100, 250}, 250},
        {"a second request starts from zero", {0, 300, 300, 0, 40}, 340},
        {"a second request reported first at a smaller count", {500, 20, 60}, 560},
        {"nothing moved", {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataActivity activity;
        for (qint64 n : c.counts)
            activity.requestBytes(n);
        EXPECT_EQ(activity.moved(), c.moved);
    }
}
