#pragma once
// Where a window opens: inside the screen area it may use, whatever the scale factor made of
// its size.

#include <QMargins>
#include <QRect>
#include <QSize>

// The window's client size (at most what fits) and the top-left corner of its frame, centred in
// the available area and never above or left of it. frame: the title bar and borders around
// the client area.
QRect FitWindowToArea(QSize clientSize, const QRect& available, const QMargins& frame);
