// test_cli: the tests, or, started by a test with --hold-state-lock DIR, a second copy that holds
// the state lock until it is killed.
#include "storage/StateLock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <chrono>
#include <thread>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--hold-state-lock") == 0) {
        QCoreApplication app(argc, argv);
        // As the window names itself: the lock must still know this process for a live one.
        QCoreApplication::setApplicationName(QStringLiteral("KOVA List"));
        StateLock lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.tryLock()) {
            std::fprintf(stdout, "refused\n");
            return 1;
        }
        std::fprintf(stdout, "locked\n");
        std::fflush(stdout);
        for (;;) {
#ifdef _WIN32
            std::this_thread::sleep_for(std::chrono::hours(1));
#else
            pause();
#endif
        }
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
