#pragma once
// The box after a send with failures: a headline that counts them ("29 of 31 cameras failed"), the
// failed cameras with their reasons in a list that scrolls, and buttons that select the failed
// devices or send to them again. It stays inside the screen whatever the number of cameras.

#include "device/DeviceTransfer.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class SendSummaryDialog : public QDialog
{
    Q_OBJECT
public:
    // What the operator chose; Close for the close box and Esc.
    enum class Choice { Close, SelectFailed, RetryFailed };

    SendSummaryDialog(QWidget* parent, const SendAllResult& result);

    // "29 of 31 cameras failed" (of every camera of the send, the untried ones included).
    static QString headline(const SendAllResult& result);

    Choice choice() const { return m_choice; }

    QLabel* lblHeadline = nullptr;
    QTreeWidget* FailedList = nullptr;
    QLabel* lblOthers = nullptr;  // how many succeeded, and which were not tried after a cancel
    QPushButton* btnSelectFailed = nullptr;
    QPushButton* btnRetryFailed = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void choose(Choice choice);

    Choice m_choice = Choice::Close;
};
