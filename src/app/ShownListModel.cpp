/*
 * Extends AccessListModel for display: for host lists it adds a Last result column and a group
 * column, and it colours rows, adds tooltips and marks plain-http hosts. A host row's result is
 * looked up in the DeviceResults by the entry's caption text; setDeviceResults or resultsChanged
 * repaints every row so the colours and summaries follow new results.
 */
#include "app/ShownListModel.h"

#include "lists/HostInfo.h"
#include "storage/DeviceResults.h"

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

// The mark of a device reached over plain http: an open, orange padlock of the theme, or a drawn
// orange dot where the theme has none.
QIcon plainHttpIcon()
{
    // Built once, on the first call; the theme's icon is preferred to the drawn dot.
    static const QIcon icon = [] {
        QIcon themed = QIcon::fromTheme(QStringLiteral("security-low"));
        if (!themed.isNull())
            return themed;
        QPixmap dot(16, 16);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(230, 120, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(8, 5, 8, 9);
        p.drawPoint(8, 12);
        return QIcon(dot);
    }();
    return icon;
}

}  // namespace

QColor ShownListModel::FailedColour(bool selected)
{
    return selected ? QColor(255, 100, 100) : QColor(255, 205, 205);
}

QColor ShownListModel::MixedColour(bool selected)
{
    return selected ? QColor(255, 165, 40) : QColor(255, 225, 170);
}

int ShownListModel::columnCount(const QModelIndex& parent) const
{
    const int base = AccessListModel::columnCount(parent);
    // For hosts the column count ends at kGroupColumn, whatever the base reports, unless the base
    // reports none.
    return kind() == Kind::Host && base > 0 ? kGroupColumn + 1 : base;
}

QVariant ShownListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (kind() == Kind::Host && section == kLastResultColumn && orientation == Qt::Horizontal
        && role == Qt::DisplayRole)
        return QStringLiteral("Last result");
    if (kind() == Kind::Host && section == kGroupColumn && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("group");
    return AccessListModel::headerData(section, orientation, role);
}

void ShownListModel::setDeviceResults(const DeviceResults* results)
{
    m_results = results;
    resultsChanged();
}

void ShownListModel::resultsChanged()
{
    // An empty list emits nothing; for hosts the range ends at the group column.
    if (count() > 0)
        emit dataChanged(index(0, 0), index(count() - 1, kind() == Kind::Host ? kGroupColumn : columnCount() - 1));
}

QVariant ShownListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ListEntry& e = entry(index.row());
    // There is no result for other kinds, or while no DeviceResults is set.
    const DeviceResult* result = kind() == Kind::Host && m_results ? m_results->find(e.captionText()) : nullptr;
    switch (role) {
    // Order of precedence for hosts: a mix, then a mark of 1, then selection; other lists only
    // show selection in blue.
    case Qt::BackgroundRole:
        if (kind() != Kind::Host) {
            if (!e.selected)
                return {};
            return QBrush(QColor(153, 204, 255));
        }
        // A camera with a mix, or one that failed, shows it whether selected or not.
        if (result && result->mixed())
            return QBrush(MixedColour(e.selected));
        if (e.mark == 1)
            return QBrush(FailedColour(e.selected));
        if (!e.selected)
            return {};
        return QBrush(QColor(100, 255, 100));
    case Qt::DisplayRole:
        // Host cells with no result, or with no group callback, show empty text.
        if (kind() == Kind::Host && index.column() == kLastResultColumn)
            return result ? result->summary() : QString();
        if (kind() == Kind::Host && index.column() == kGroupColumn)
            return m_groupOf ? m_groupOf(e.captionText()) : QString();
        return AccessListModel::data(index, role);
    case Qt::ToolTipRole:
        // The tooltip applies to every column: the base tooltip if any, the result summary and,
        // with a mix, its time and text, one per line.
        if (result) {
            QStringList tip;
            if (const QVariant plain = AccessListModel::data(index, role); plain.isValid())
                tip.append(plain.toString());
            tip.append(result->summary());
            if (result->mixed())
                tip.append(QStringLiteral("Holds a mix since %1: %2")
                               .arg(result->mixTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")), result->mix));
            return tip.join(u'\n');
        }
        return AccessListModel::data(index, role);
    case Qt::DecorationRole:
        // Only the first column of a host whose HostUsesTls is false gets the plain-http mark.
        if (kind() == Kind::Host && index.column() == 0 && !HostUsesTls(e.captionText()))
            return plainHttpIcon();
        return {};
    default: return AccessListModel::data(index, role);
    }
}
