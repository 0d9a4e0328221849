#include "app/ShownListModel.h"

#include "lists/HostInfo.h"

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

QVariant ShownListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ListEntry& e = entry(index.row());
    switch (role) {
    case Qt::BackgroundRole:
        if (!e.selected)
            return {};
        if (kind() != Kind::Host)
            return QBrush(QColor(153, 204, 255));
        return QBrush(e.mark == 1 ? QColor(255, 100, 100) : QColor(100, 255, 100));
    case Qt::DecorationRole:
        if (kind() == Kind::Host && index.column() == 0 && !HostUsesTls(e.captionText()))
            return plainHttpIcon();
        return {};
    default: return AccessListModel::data(index, role);
    }
}
