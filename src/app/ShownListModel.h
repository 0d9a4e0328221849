#pragma once
// A list model as the window shows it: a selected row in the selection colour (a device in red
// when its last send failed, else green), a device reached over plain http with its mark.

#include "lists/AccessListModel.h"

class ShownListModel : public AccessListModel
{
    Q_OBJECT
public:
    explicit ShownListModel(Kind kind, QObject* parent = nullptr)
        : AccessListModel(kind, parent)
    {}

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
