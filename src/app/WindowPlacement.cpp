/*
 * Sizes and centres a window's client area within the usable screen area, frame included.
 */
#include "app/WindowPlacement.h"

#include <QtGlobal>

QRect FitWindowToArea(QSize clientSize, const QRect& available, const QMargins& frame)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // Clamped to the area minus the frame, at least 1 px. For example, a client 1200 wide in an
    // area 1000 wide with an 8 + 8 frame gets 984.
    const QSize client(qMax(1, qMin(clientSize.width(), available.width() - frameWidth)),
        qMax(1, qMin(clientSize.height(), available.height() - frameHeight)));
    QRect outer(QPoint(), QSize(client.width() + frameWidth, client.height() + frameHeight));
    outer.moveCenter(available.center());
    outer.moveLeft(qMax(outer.left(), available.left()));
    outer.moveTop(qMax(outer.top(), available.top()));
    return QRect(outer.topLeft(), client);
}
