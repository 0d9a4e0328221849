#pragma once
// A list model as the window shows it: a selected row in the selection colour (a device in red
// when its last send failed, else green), a device reached over plain http with its mark. A
// failed device stays red, and a camera left holding a mix of lists orange, selected or not
// (paler when not); the device list adds the "Last result" column and its tooltip.

#include "lists/AccessListModel.h"

#include <functional>

class DeviceResults;

class ShownListModel : public AccessListModel
{
    Q_OBJECT
public:
    explicit ShownListModel(Kind kind, QObject* parent = nullptr)
        : AccessListModel(kind, parent)
    {}

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The device list: where each device's last result is read (not owned; null: none shown).
    void setDeviceResults(const DeviceResults* results);
    // The results changed: every row is drawn again.
    void resultsChanged();

    // The device list: where each device's camera group is read (null: none shown).
    void setGroupOf(std::function<QString(const QString& hostname)> groupOf) { m_groupOf = std::move(groupOf); }

    // The device list's "Last result" column, and its "group" column after it (shown before it).
    static constexpr int kLastResultColumn = 3;
    static constexpr int kGroupColumn = 4;
    // The device colours, selected and not.
    static QColor FailedColour(bool selected);
    static QColor MixedColour(bool selected);

private:
    const DeviceResults* m_results = nullptr;
    std::function<QString(const QString&)> m_groupOf;
};
