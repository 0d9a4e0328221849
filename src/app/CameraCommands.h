#pragma once
// The window's commands around a send that talk to cameras besides the send itself: "Preview
// send...", "Compare with cameras…" and "Restore camera..." of the Transfer menu, the Options
// menu's connection settings, and the question whether to trust a camera's certificate.

#include "lists/HostInfo.h"

#include <QObject>

#include <functional>
#include <vector>

class AuditDialog;
class QDateTime;
class TFormMain;
struct CameraAuditResult;
struct DeviceFailure;
struct DevicePreview;
struct SendOptions;

class CameraCommands : public QObject
{
    Q_OBJECT
public:
    explicit CameraCommands(TFormMain& window);

    // Before a send (CameraCommands.cpp): what a send would change on each selected device, shown
    // in a dialog (previewSend does the work without it).
    void mnuPreviewSendClick();
    std::vector<DevicePreview> previewSend(const std::vector<THostInfo>& devices, bool keepChanges);
    // Picks a device and a kept copy, then restoreCamera.
    void mnuRestoreCameraClick();
    // Sends a kept copy back to a device after the operator confirmed it; true when it was sent.
    bool restoreCamera(const THostInfo& host, const QString& copy);
    // The keeping and checking a send does, from the options.
    SendOptions sendSafetyOptions() const;
    // The status bar's word on the space the cameras' kept copies take (after a send that keeps them).
    void showCameraCopyUsage();

    // The audit (CameraCommandsAudit.cpp) of the selected devices (all when none is selected), its
    // table, and on request a send to those that differ.
    void mnuCompareCamerasClick();
    std::vector<CameraAuditResult> compareWithCameras(
        const std::vector<THostInfo>& devices, const QDateTime& auditTime);
    // The status bar tells of the last audit in the transfer log when a camera still differed.
    void showLastAuditNotice();
    // Tests: receives the audit's table instead of it being shown modally.
    std::function<void(AuditDialog&)> auditHook;

    // Connection settings (CameraCommandsSecurity.cpp). Options > "Private certificate authority...".
    void mnuCaFileClick();
    // The authorities file trusted besides the system's; empty: the system's only.
    void setCaFile(const QString& path);
    // Options > "Keep device passwords in the system keyring": moves them there, or back.
    void mnuPasswordKeyringClick(bool on);
    // After a device failed because of its certificate: shows it and asks whether to trust it;
    // true when the operator did (the next transfer accepts exactly that certificate).
    bool offerTrust(const QString& host, const DeviceFailure& failure);
    // The PEM file chosen for mnuCaFileClick; replaced in tests.
    std::function<QString()> caFileHook;

private:
    TFormMain& m_w;
};
