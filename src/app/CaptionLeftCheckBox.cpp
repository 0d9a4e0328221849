/*
 * Draws a check box with the caption at the left and the indicator at the right edge by painting
 * the style's indicator, text and focus frame itself. Hit-testing is widened to the whole widget,
 * so a click on the caption or the gap toggles it too.
 */
#include "app/CaptionLeftCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CaptionLeftCheckBox::CaptionLeftCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{}

void CaptionLeftCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);

    QStyleOptionButton box = opt;
    QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    // The indicator keeps the style's size and height, only shifted so its right edge meets the
    // widget's.
    indicator.moveRight(rect().right());
    box.rect = indicator;
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

    QRect textRect = rect();
    textRect.setRight(indicator.left() - 2);
    p.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, opt.palette, isEnabled(), text(),
        QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect
            = p.fontMetrics().boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter, text()).adjusted(-1, 0, 1, 0);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool CaptionLeftCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}
