#pragma once
// A window test with emulated cameras on loopback, each taking the one password the tests use.

#include "DeviceEmulator.h"
#include "MainWindowFixture.h"

#include <functional>
#include <memory>
#include <vector>

class CameraWindowTest : public MainWindowTest
{
protected:
    static constexpr const char* kPassword = "Gate-Secr3t";

    // A camera started on a free port; change adjusts its settings first.
    DeviceEmulator& camera(const std::function<void(EmulatorConfig&)>& change = {})
    {
        EmulatorConfig c;
        c.password = kPassword;
        if (change)
            change(c);
        m_cameras.push_back(std::make_unique<DeviceEmulator>(c));
        EXPECT_TRUE(m_cameras.back()->start());
        return *m_cameras.back();
    }
    static QString host(const DeviceEmulator& cam) { return QString::fromStdString(cam.hostText()); }

    std::vector<std::unique_ptr<DeviceEmulator>> m_cameras;
};
