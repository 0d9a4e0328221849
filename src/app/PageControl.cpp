#include "app/PageControl.h"

#include <QTabBar>

namespace {
class FixedTabBar : public QTabBar
{
public:
    FixedTabBar(QSize size, QWidget* parent)
        : QTabBar(parent)
        , m_size(size)
    {
        setExpanding(false);
        // Captions are never cut: tabs narrow down to their captions, and where even those do
        // not fit, scroll buttons appear.
        setElideMode(Qt::ElideNone);
        setUsesScrollButtons(true);
    }

protected:
    // The given size, unless the caption would not fit in it with the font in use.
    QSize tabSizeHint(int index) const override
    {
        return QSize(qMax(m_size.width(), QTabBar::tabSizeHint(index).width()), m_size.height());
    }
    QSize minimumTabSizeHint(int index) const override
    {
        return QSize(QTabBar::tabSizeHint(index).width(), m_size.height());
    }

private:
    QSize m_size;
};
}  // namespace

PageControl::PageControl(QSize tabSize, QWidget* parent)
    : QTabWidget(parent)
{
    setTabBar(new FixedTabBar(tabSize, this));
}

QWidget* PageControl::addPage(const QString& objectName, const QString& caption, int border)
{
    auto* page = new QWidget(this);
    page->setObjectName(objectName);
    page->setContentsMargins(border, border, border, border);
    addTab(page, caption);
    return page;
}
