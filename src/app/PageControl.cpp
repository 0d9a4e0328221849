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
        setUsesScrollButtons(false);
    }

protected:
    QSize tabSizeHint(int) const override { return m_size; }
    QSize minimumTabSizeHint(int) const override { return m_size; }

private:
    QSize m_size;
};
} // namespace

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
