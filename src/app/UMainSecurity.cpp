// The Options menu's connection settings, and the question after a camera showed a certificate
// that no trusted authority vouches for.
#include "app/UMain.h"

#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "device/FailureReason.h"
#include "lists/AccessListModel.h"
#include "storage/AutoSaver.h"

#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

// The Options menu is placed just before Help in the main menu bar.
void TFormMain::createSecurityMenus()
{
    mnuOptions = new QMenu(QStringLiteral("&Options"), this);
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    MainMenu1->insertMenu(mnuHelp->menuAction(), mnuOptions);
    mnuCaFile = mnuOptions->addAction(QStringLiteral("Private certificate authority..."));
    mnuCaFile->setObjectName(QStringLiteral("mnuCaFile"));
    connect(mnuCaFile, &QAction::triggered, this, &TFormMain::mnuCaFileClick);
    mnuPasswordKeyring = mnuOptions->addAction(QStringLiteral("Keep device passwords in the system keyring"));
    mnuPasswordKeyring->setObjectName(QStringLiteral("mnuPasswordKeyring"));
    mnuPasswordKeyring->setCheckable(true);
    connect(mnuPasswordKeyring, &QAction::triggered, this, &TFormMain::mnuPasswordKeyringClick);
}

// setPasswordKeyring returns an empty string on success; otherwise it returns the reason to show.
void TFormMain::mnuPasswordKeyringClick(bool on)
{
    QString why;
    if (FStateReadOnly)
        why = QStringLiteral("This window saves nothing, so the passwords stay where they are.");
    else
        why = FWorkspace->setPasswordKeyring(on);
    // The mark follows what holds the passwords now, whether or not the switch went through.
    mnuPasswordKeyring->setChecked(FWorkspace->options().passwordKeyring);
    // A window that can save marks the settings as changed whatever the outcome of the switch.
    if (FAutoSaver && !FStateReadOnly)
        FAutoSaver->markChanged(kSettingsFile);
    if (!why.isEmpty())
        prompts().error(this, why);
}

// When caFileHook is set, it takes the place of the file dialog.
void TFormMain::mnuCaFileClick()
{
    const QString current = FWorkspace->options().caFile;
    const QString chosen = caFileHook
        ? caFileHook()
        : QFileDialog::getOpenFileName(this, QStringLiteral("Certificate authorities trusted besides the system's"),
            current, QStringLiteral("PEM files (*.pem *.crt);;All files (*)"));
    // An empty choice means the dialog was cancelled. With an authority already set, it asks
    // whether to clear it; with none set, nothing changes.
    if (chosen.isEmpty()) {
        if (!current.isEmpty()
            && prompts().confirm(
                this, QStringLiteral("Trust no private certificate authority any more (now %1)?").arg(current)))
            setCaFile(QString());
        return;
    }
    setCaFile(chosen);
}

void TFormMain::setCaFile(const QString& path)
{
    FWorkspace->options().caFile = path;
    if (FAutoSaver)
        FAutoSaver->markChanged(kSettingsFile);
}

// Returns true only when the operator accepts and the host is still in the device list. The
// fingerprint is then stored under that row's host name.
bool TFormMain::offerTrust(const QString& host, const DeviceFailure& failure)
{
    const bool changed = failure.reason == FailureReason::CertificateChanged;
    // Offered only for an untrusted or changed certificate that actually came with the failure.
    if ((!changed && failure.reason != FailureReason::UntrustedCertificate) || failure.certificate.isNull())
        return false;
    const TlsCertificate& cert = failure.certificate;
    QString text;
    if (changed)
        text = QStringLiteral("The certificate of %1 has changed: the one trusted for it was SHA-256 %2. A camera "
                              "whose certificate was renewed shows a new one; anyone else posing as it does too.\n\n")
                   .arg(host, TrustedCertificate(FWorkspace->options(), host));
    text += QStringLiteral("Trust this camera's certificate?\n\n%1\nSubject: %2\nIssuer: %3\nValid: %4 to %5\n"
                           "SHA-256: %6\n\nCompare the fingerprint with the one the camera itself shows.")
                .arg(host, cert.subject, cert.issuer, cert.notBefore, cert.notAfter, cert.sha256);
    if (!prompts().confirm(this, text))
        return false;
    // If the host has left the list while the question was open, nothing is stored.
    const int row = hostModel().findItem(host, 0);
    if (row < 0)
        return false;
    SetTrustedCertificate(FWorkspace->options(), hostModel().cell(row, 0), cert.sha256);
    if (FAutoSaver)
        FAutoSaver->markChanged(kSettingsFile);
    return true;
}
