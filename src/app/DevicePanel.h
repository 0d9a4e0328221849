#pragma once
// The right side of the window: the device editor (host name, user name, password; the password
// is only ever typed, never shown back) above the device list.

#include "app/PartLayout.h"

#include <QStringList>
#include <QWidget>

class AccessListModel;
class QComboBox;
class ListViewBinder;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

// The legend of the device list's colours (rich text).
QString DeviceLegendText(const QColor& unfocusedSelection);

// The device list's user-name column: the host names take the rest of the width.
constexpr int kUserColumnWidth = 100;
constexpr int kGroupColumnWidth = 100;

class DevicePanel : public QWidget
{
    Q_OBJECT
public:
    DevicePanel(QWidget* parent, AccessListModel* hosts, const part::DelegateFactory& delegateFor);

    ListViewBinder* binder() const { return m_binder; }
    // The editor shows one device: its name and user, an empty password, its group.
    void showDevice(const QString& host, const QString& username, const QString& group = {});
    // The groups the group field offers.
    void setGroups(const QStringList& groups);
    void clearEditor();
    // The device list's tab caption with its count.
    void setDeviceCount(int count);

    QTabWidget* PageControlEditHost = nullptr;
    QWidget* tsEditHost = nullptr;
    QLabel* LabelHost = nullptr;
    QLabel* LabelUsername = nullptr;
    QLabel* LabelPassword = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditUsername = nullptr;
    QLineEdit* EditPassword = nullptr;
    QLabel* LabelGroup = nullptr;
    QComboBox* EditGroup = nullptr;  // editable: a new name makes a new group
    QPushButton* btnHostAdd = nullptr;
    QWidget* PanelSeparatorR1 = nullptr;
    QTabWidget* PageControlHostList = nullptr;
    QWidget* tsHosts = nullptr;
    QTreeView* HostList1 = nullptr;
    // What the device list's colours mean, below it.
    QLabel* lblDeviceLegend = nullptr;

signals:
    // "Add / update" of the device editor.
    void addRequested();

private:
    ListViewBinder* m_binder = nullptr;
};

// The strip between the two sides: ">>>" sends to the selected devices, "<" receives from one.
class CenterPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CenterPanel(QWidget* parent);

    static constexpr int kWidth = 50;

    QWidget* PanelCenterTop = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnReceive = nullptr;
};
