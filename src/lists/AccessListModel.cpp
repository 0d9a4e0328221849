/*
 * Implements the Qt side of AccessListModel: a flat table of three columns whose ListStore hooks
 * become Qt model signals. Bulk changes arrive as reset or layout pairs, and cell or background
 * changes as a single dataChanged over their range. didReorder moves persistent indexes to their
 * rows' new positions before layoutChanged, so a view's current item stays on its row. data gives
 * display text, plus a warning tooltip for host rows without TLS; headerData gives the headings of
 * each list kind.
 */
#include "lists/AccessListModel.h"

#include "lists/HostInfo.h"

AccessListModel::AccessListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent)
    , ListStore(kind)
{}

int AccessListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

int AccessListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

void AccessListModel::cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    // One dataChanged covers the whole rectangle, for all roles.
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
}

void AccessListModel::rowLookChanged(int row)
{
    // Only the background role changes, across every column of the row.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole});
}

// When inverse is false, order[i] is the old row now at position i, so newPos[order[i]] = i. When
// inverse is true, order[i] is already old row i's new position. For example, order {2, 0, 1} (not
// inverse) moves old row 0 to 1, row 1 to 2 and row 2 to 0.
void AccessListModel::didReorder(const std::vector<int>& order, bool inverse)
{
    // Persistent indexes (the view's current item) follow their rows.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        const size_t n = order.size();
        std::vector<int> newPos(n);
        for (size_t i = 0; i < n; ++i) {
            if (inverse)
                newPos[i] = order[i];
            else
                newPos[size_t(order[i])] = static_cast<int>(i);
        }
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from)
            to.append(index(newPos[size_t(i.row())], i.column()));
        changePersistentIndexList(from, to);
    }
    emit layoutChanged();
}

QVariant AccessListModel::data(const QModelIndex& index, int role) const
{
    // Rows at or past the end give no data.
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole: return displayText(index.row(), index.column());
    case Qt::ToolTipRole:
        // Only column 0 of a host list has a tooltip, and only when the entry's caption does not
        // use TLS.
        if (kind() == Kind::Host && index.column() == 0 && !HostUsesTls(entry(index.row()).captionText()))
            return kPlainHttpWarning;
        return {};
    default: return {};
    }
}

QVariant AccessListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings; rows have no headings.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (kind()) {
    case Kind::Wiegand: {
        static const char* const h[] = {" ", "number plate", "wiegand id-number"};
        return section >= 0 && section < 3 ? QString::fromLatin1(h[section]) : QVariant();
    }
    case Kind::Plate: {
        static const char* const h[] = {" ", "number plate", "validity"};
        return section >= 0 && section < 3 ? QString::fromLatin1(h[section]) : QVariant();
    }
    case Kind::Host: {
        static const char* const h[] = {"hostname / ip-address", "username", "password"};
        return section >= 0 && section < 3 ? QString::fromLatin1(h[section]) : QVariant();
    }
    }
    // Reached only for a kind the switch does not name.
    return {};
}
