#pragma once
// A check box with its caption at the left edge and the box at the right edge.

#include <QCheckBox>

class CaptionLeftCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    CaptionLeftCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
