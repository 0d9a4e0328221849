#pragma once
// Every message box of the main window goes through here, so tests can record and answer them.

#include <QString>
#include <QStringList>

class QWidget;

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
    // A question with the given buttons, the first the default; the index of the one pressed.
    // Closing the box counts as the last button (Cancel).
    virtual int choose(QWidget* parent, const QString& text, const QStringList& buttons);
};
