#pragma once
// Every message box of the main window goes through here, so tests can record and answer them.

#include "app/SendSummaryDialog.h"

#include <QString>
#include <QStringList>

class QWidget;
struct SendAllResult;
struct SendSummary;

class UserPrompts
{
public:
    virtual ~UserPrompts();
    // Information box with an OK button.
    virtual void information(QWidget* parent, const QString& text);
    // Error box with an OK button.
    virtual void error(QWidget* parent, const QString& text);
    // Confirmation box with Yes and No; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text);

    // What the operator answers to a device's error during a send of several.
    enum class ErrorAnswer { Continue, ContinueAll, Stop };
    // Error box with "Continue", "Continue past all errors" and "Stop"; Esc and the close box stop.
    virtual ErrorAnswer transferError(QWidget* parent, const QString& text);
    // The summary after a send: with failures the summary box (SendSummaryDialog) and what was
    // chosen in it, else an information box with summary.text.
    virtual SendSummaryDialog::Choice sendSummary(
        QWidget* parent, const SendAllResult& result, const SendSummary& summary);
    // A question with the given buttons, the first the default; the index of the one pressed.
    // Closing the box counts as the last button (Cancel).
    virtual int choose(QWidget* parent, const QString& text, const QStringList& buttons);
};
