#pragma once
// The status bar: passing messages on the left; how many devices a send goes to, how many
// entries the find filter shows and how saving stands on the right.

#include <QStatusBar>

class QLabel;

class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent);

    void showSendTarget(int selected, int total);
    // Hidden while text is empty (no filter on the list shown).
    void showFilterCount(const QString& text);
    // Why a value typed into an editor was refused; it stays until the next key or click
    // (clearValidation), so an old refusal is never read as the answer to a later action.
    void showValidation(const QString& text);
    void clearValidation();

    // How many devices ">>>" sends to.
    QLabel* lblSendTarget = nullptr;
    QLabel* lblFilterCount = nullptr;
    QLabel* lblSaveState = nullptr;
    // Shown while the change history could not be written (the changes themselves stand).
    QLabel* lblHistoryState = nullptr;

private:
    QString m_validation;  // the refusal on display, if any
};
