#pragma once
// Transfer > "Restore camera...": the operator picks a device and one of the copies of its lists
// kept before a send, newest first.

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QDialogButtonBox;

class RestoreCameraDialog : public QDialog
{
    Q_OBJECT
public:
    // devices: host names in device list order; current: the row shown first (-1: the first).
    // copiesOf: a device's kept copies by name, oldest first.
    RestoreCameraDialog(QWidget* parent, const QStringList& devices, int current,
        std::function<QStringList(const QString& host)> copiesOf);

    // The device list row and the copy's name chosen; the name is empty when there is none.
    int deviceRow() const;
    QString copy() const;

    // The copy's name as the operator reads it: 20260301-100001 -> 2026-03-01 10:00:01.
    static QString copyCaption(const QString& name);

    QComboBox* cboDevice = nullptr;
    QComboBox* cboCopy = nullptr;

private:
    void fillCopies();

    QDialogButtonBox* m_buttons = nullptr;
    std::function<QStringList(const QString&)> m_copiesOf;
};
