#pragma once
// Transfer > "Preview send...": per device and list, how many entries a send would add, remove and
// change; the entries of a list on demand. Nothing in it changes a list or a device.

#include "device/SendPreview.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class SendPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    SendPreviewDialog(QWidget* parent, const QStringList& hosts, std::vector<DevicePreview> previews);

    // The entries of one list of one device as text lines: "+ plate[;second]", "- ...",
    // "~ before -> after".
    QStringList entryLines(int device, int page) const;
    // Opens the entries of the current list row.
    void showEntries();

    QTreeWidget* PreviewList1 = nullptr;
    QPushButton* btnShowEntries = nullptr;

private:
    void updateButtons();

    QStringList m_hosts;
    std::vector<DevicePreview> m_previews;
};
