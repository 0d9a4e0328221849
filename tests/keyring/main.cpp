// test_keyring: the keyring tests, against a Secret Service started for this program on a private
// D-Bus session bus; stopped after the last test, so no test sees its bus go away.
#include "keyring/KeyringTest.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class SecretServiceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (TestSecretService::instance().start())
            qputenv("DBUS_SESSION_BUS_ADDRESS", TestSecretService::instance().address().toLocal8Bit());
    }
    void TearDown() override { TestSecretService::instance().stop(); }
};

}  // namespace

int main(int argc, char** argv)
{
    // Nothing here may reach the session of whoever runs the tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kova-test-bus");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SecretServiceEnvironment);
    return RUN_ALL_TESTS();
}
