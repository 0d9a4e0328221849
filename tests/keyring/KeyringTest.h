#pragma once
// The keyring the tests use, started once per program; a test skips, saying why, where none
// could be started.

#include "common/SecretService.h"

#include <gtest/gtest.h>

#define KOVA_REQUIRE_KEYRING()                                                                                         \
    do {                                                                                                               \
        if (!TestSecretService::instance().running())                                                                  \
            GTEST_SKIP() << "no Secret Service could be started for the test: "                                        \
                         << TestSecretService::instance().why().toStdString();                                         \
    } while (false)
