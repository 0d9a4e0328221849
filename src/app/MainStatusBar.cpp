/*
 * Runs the main window's status bar. Passing messages go through QStatusBar's own message area,
 * and four permanent labels sit on the right in the order they are added. The filter count and
 * history labels start hidden until there is something to show. A validation message is
 * remembered, so that clearing it removes only that message and never a newer one.
 */
#include "app/MainStatusBar.h"

#include <QLabel>

MainStatusBar::MainStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setFixedHeight(19);
    setSizeGripEnabled(true);
    // A narrow window may cut the texts; they must not keep the window from narrowing.
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(1);
        // Permanent widgets line up on the right in call order: send target, filter count, save
        // state, history state.
        addPermanentWidget(l);
        return l;
    };
    lblSendTarget = label("lblSendTarget");
    lblFilterCount = label("lblFilterCount");
    lblFilterCount->setVisible(false);
    lblSaveState = label("lblSaveState");
    lblHistoryState = label("lblHistoryState");
    lblHistoryState->setVisible(false);
}

// Examples: (2, 5) gives "Send to 2 of 5 devices", (1, 1) gives "Send to 1 of 1 device", and any
// selected count with total 0 gives "No devices".
void MainStatusBar::showSendTarget(int selected, int total)
{
    if (total == 0) {
        lblSendTarget->setText(QStringLiteral("No devices"));
        return;
    }
    lblSendTarget->setText(QStringLiteral("Send to %1 of %2 %3")
                               .arg(selected)
                               .arg(total)
                               .arg(total == 1 ? QStringLiteral("device") : QStringLiteral("devices")));
}

void MainStatusBar::showFilterCount(const QString& text)
{
    if (text.isEmpty())
        lblFilterCount->clear();
    else
        lblFilterCount->setText(text);
    // Visibility follows the text, so an empty filter count takes no room in the bar.
    lblFilterCount->setVisible(!text.isEmpty());
}

void MainStatusBar::showValidation(const QString& text)
{
    m_validation = text;
    // Without a timeout, the message stays until it is cleared or replaced.
    showMessage(text);
}

void MainStatusBar::clearValidation()
{
    // With no refusal recorded, whatever message is showing is left alone.
    if (m_validation.isEmpty())
        return;
    // Another message may have come since; that one stays.
    if (currentMessage() == m_validation)
        clearMessage();
    // The record is dropped even when another message has replaced it, so a later message with the
    // same text is not cleared by mistake.
    m_validation.clear();
}
