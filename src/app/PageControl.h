#pragma once
// A tab widget whose tabs all have one fixed size, as the window's page controls have, as long as
// the page control is wide enough; narrower, the tabs shrink to their captions.

#include <QSize>
#include <QTabWidget>

class PageControl : public QTabWidget
{
    Q_OBJECT
public:
    PageControl(QSize tabSize, QWidget* parent = nullptr);
    // Adds a page whose content keeps the given inner border.
    QWidget* addPage(const QString& objectName, const QString& caption, int border);
};
