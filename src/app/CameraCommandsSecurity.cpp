// The Options menu's connection settings, and the question after a camera showed a certificate
// that no trusted authority vouches for.
#include "app/CameraCommands.h"

#include "app/UMain.h"

#include "app/UserPrompts.h"
#include "app/WindowWorkspace.h"
#include "device/FailureReason.h"
#include "lists/AccessListModel.h"
#include "storage/AutoSaver.h"

#include <QAction>
#include <QFileDialog>

// The switch is refused with a message when this window does not own the saved state; otherwise
// the workspace returns why it could not switch, and an empty text means it did.
void CameraCommands::mnuPasswordKeyringClick(bool on)
{
    QString why;
    if (!m_w.Saving->ownsState())
        why = QStringLiteral("This window saves nothing, so the passwords stay where they are.");
    else
        why = m_w.workspace().setPasswordKeyring(on);
    // The mark follows what holds the passwords now, whether or not the switch went through.
    m_w.Actions->mnuPasswordKeyring->setChecked(m_w.workspace().options().passwordKeyring);
    // Unlike setCaFile, this marks the settings file only when the window owns the state, matching
    // the refusal above.
    if (m_w.Saving->autoSaver() && m_w.Saving->ownsState())
        m_w.Saving->autoSaver()->markChanged(kSettingsFile);
    if (!why.isEmpty())
        m_w.prompts().error(&m_w, why);
}

void CameraCommands::mnuCaFileClick()
{
    const QString current = m_w.workspace().options().caFile;
    // When caFileHook is set, its answer replaces the file dialog.
    const QString chosen = caFileHook
        ? caFileHook()
        : QFileDialog::getOpenFileName(&m_w, QStringLiteral("Certificate authorities trusted besides the system's"),
            current, QStringLiteral("PEM files (*.pem *.crt);;All files (*)"));
    // An empty choice is a cancelled dialog; with a file already set, it doubles as the way to
    // stop trusting it, and that is only done after confirming.
    if (chosen.isEmpty()) {
        if (!current.isEmpty()
            && m_w.prompts().confirm(
                &m_w, QStringLiteral("Trust no private certificate authority any more (now %1)?").arg(current)))
            setCaFile(QString());
        return;
    }
    setCaFile(chosen);
}

void CameraCommands::setCaFile(const QString& path)
{
    m_w.workspace().options().caFile = path;
    if (m_w.Saving->autoSaver())
        m_w.Saving->autoSaver()->markChanged(kSettingsFile);
}

// Returns true only when the operator accepted and the fingerprint was stored; any other failure
// reason, or no certificate to show, returns false without asking.
bool CameraCommands::offerTrust(const QString& host, const DeviceFailure& failure)
{
    const bool changed = failure.reason == FailureReason::CertificateChanged;
    if ((!changed && failure.reason != FailureReason::UntrustedCertificate) || failure.certificate.isNull())
        return false;
    const TlsCertificate& cert = failure.certificate;
    QString text;
    // A changed certificate also shows the fingerprint trusted before, read from the options for
    // this host.
    if (changed)
        text = QStringLiteral("The certificate of %1 has changed: the one trusted for it was SHA-256 %2. A camera "
                              "whose certificate was renewed shows a new one; anyone else posing as it does too.\n\n")
                   .arg(host, TrustedCertificate(m_w.workspace().options(), host));
    text += QStringLiteral("Trust this camera's certificate?\n\n%1\nSubject: %2\nIssuer: %3\nValid: %4 to %5\n"
                           "SHA-256: %6\n\nCompare the fingerprint with the one the camera itself shows.")
                .arg(host, cert.subject, cert.issuer, cert.notBefore, cert.notAfter, cert.sha256);
    if (!m_w.prompts().confirm(&m_w, text))
        return false;
    // The host is looked up in column 0 of the host list; a host not found there stores nothing
    // and returns false, even after the operator said yes.
    const int row = m_w.hostModel().findItem(host, 0);
    if (row < 0)
        return false;
    // The fingerprint is keyed by the name as the list holds it, not by the host text passed in.
    SetTrustedCertificate(m_w.workspace().options(), m_w.hostModel().cell(row, 0), cert.sha256);
    if (m_w.Saving->autoSaver())
        m_w.Saving->autoSaver()->markChanged(kSettingsFile);
    return true;
}
