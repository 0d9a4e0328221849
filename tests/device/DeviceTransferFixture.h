/*
 * Gives the send, receive and check tests their credentials, sample lists, request filters and a
 * fixture around one emulated camera. A derived fixture hands its password to EmulatedCameraTest,
 * whose constructor builds the camera's config from it and whose SetUp starts the camera; device()
 * then gives login details that match it. events() routes a transfer's errors into messages, its
 * progress into steps and its cancel flag to cancel, which tests read or set afterwards.
 * configure() changes the running camera's behaviour between steps.
 */
#pragma once
// The fixture of the send and receive tests: emulated cameras on loopback and what they received.

#include "DeviceEmulator.h"
#include "common/DeadPort.h"
#include "device/DeviceTransfer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace DeviceTransferTesting {

// The login name; the password is chosen per fixture, kPassword only by DeviceTransferTest.
const char* const kUser = "admin";
// Holds a space, '&', '=' and bytes above 0x7F, characters a form body cannot carry unescaped.
const char* const kPassword = "pw 7&=\xC3\xA9";

inline ListEntry entry(const char* plate, const char* second)
{
    ListEntry e;
    e.first = QString::fromUtf8(plate);
    e.second = QString::fromUtf8(second);
    return e;
}

inline DeviceListSnapshot sampleLists()
{
    DeviceListSnapshot lists;
    // Page 0 repeats AB12 with another value, which a send keeps as two lines; the literal is
    // split so the hex escape cannot take the following 'B' as another hex digit.
    lists[0] = {entry("AB12", "123"),
        entry("\xC3\x81"
              "B 34",
            "0x1F"),
        entry("AB12", "77")};
    lists[1] = {entry("WH1", ""), entry("WH2", "20231220-20231221;00:00-23:59(1111111)")};
    lists[2] = {entry("BL1", "")};
    lists[3] = {};
    // Rows numbered from 1 in each page, the numbering expectSameEntries checks.
    for (auto& l : lists)
        for (size_t i = 0; i < l.size(); ++i)
            l[i].rowNumber = static_cast<qint32>(i + 1);
    return lists;
}

// Compares plates and second fields in order; rowNumber must be i + 1 whatever want holds.
inline void expectSameEntries(const ListRows& got, const ListRows& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << i;
        EXPECT_EQ(got[i].second, want[i].second) << i;
        EXPECT_EQ(got[i].rowNumber, static_cast<qint32>(i + 1));
    }
}

// Keeps the camera's order among the requests of that method.
inline std::vector<ReceivedRequest> requestsTo(const DeviceEmulator& emu, const std::string& method)
{
    std::vector<ReceivedRequest> out;
    for (const ReceivedRequest& r : emu.requests())
        if (r.method == method)
            out.push_back(r);
    return out;
}

// One emulated camera on loopback, a client, and what a transfer reported; each group of tests
// picks the camera's password.
class EmulatedCameraTest : public ::testing::Test
{
protected:
    // m_password is declared before emu, so it is already set when emu's initializer calls
    // camera(); reordering those members would break that.
    explicit EmulatedCameraTest(const char* password)
        : m_password(password)
        , emu(camera())
    {}

    // Port 0 lets the system pick a free loopback port; device() reads it back through hostText().
    void SetUp() override { ASSERT_TRUE(emu.start("127.0.0.1", 0)); }

    EmulatorConfig camera() const
    {
        EmulatorConfig c;
        c.username = kUser;
        c.password = m_password;
        return c;
    }
    THostInfo device(const DeviceEmulator& e) const
    {
        return {QString::fromStdString(e.hostText()), QString::fromUtf8(kUser), QString::fromUtf8(m_password)};
    }
    THostInfo device() const { return device(emu); }
    // The callbacks capture this and point at cancel, so a transfer using them must not outlive
    // the fixture.
    TransferEvents events()
    {
        TransferEvents ev;
        ev.error = [this](const QString& m) { messages.push_back(m); };
        ev.progress = [this](const TransferProgress& p) { steps.push_back(p); };
        ev.cancel = &cancel;
        return ev;
    }
    // Edits a copy of the running camera's config and sets it back, keeping its other settings.
    void configure(const std::function<void(EmulatorConfig&)>& change)
    {
        EmulatorConfig c = emu.config();
        change(c);
        emu.setConfig(c);
    }
    std::string allMessages() const
    {
        std::string all;
        for (const QString& m : messages)
            all += m.toStdString() + "\n";
        return all;
    }

private:
    const char* m_password;

protected:
    DeviceEmulator emu;
    HttpClient http;
    std::atomic_bool cancel{false};
    std::vector<QString> messages;
    std::vector<TransferProgress> steps;
};

class DeviceTransferTest : public EmulatedCameraTest
{
protected:
    DeviceTransferTest()
        : EmulatedCameraTest(kPassword)
    {}
};

}  // namespace DeviceTransferTesting

using namespace DeviceTransferTesting;
