/*
 * FitWindowToArea keeps the wanted client size and centres the window when it fits, and otherwise
 * shrinks the window to the available area. The rectangle it returns is the frame's top-left
 * corner with the client size.
 */
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, TheWindowFitsTheAvailableArea)
{
    struct Case {
        const char* name;
        QRect available;
        QSize wanted;
        QRect expected;  // frame's top-left, client size
    };
    const QMargins frame(8, 31, 8, 8);
    const Case cases[] = {
        {"large screen: centred, size kept", QRect(0, 0, 1920, 1040), QSize(984, 760), QRect(460, 120, 984, 760)},
        // 1920x1080 at a scale factor of 2 leaves 960x520 device-independent pixels.
        {"2x scale factor", QRect(0, 0, 960, 520), QSize(984, 760), QRect(0, 0, 944, 481)},
        {"800x600", QRect(0, 0, 800, 570), QSize(984, 760), QRect(0, 0, 784, 531)},
        {"second screen left of the first with a panel on top", QRect(-1280, 40, 1280, 984), QSize(984, 760),
            QRect(-1139, 132, 984, 760)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect got = FitWindowToArea(c.wanted, c.available, frame);
        EXPECT_EQ(got, c.expected);
        // 16 is the frame's left plus right and 39 its top plus bottom. In the first case the
        // outer window is 1000x799, centred at ((1920-1000)/2, (1040-799)/2) = (460, 120).
        const QRect outer(got.topLeft(), got.size() + QSize(16, 39));
        EXPECT_TRUE(c.available.contains(outer));
    }
}
