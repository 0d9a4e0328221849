/*
 * Builds the panel of plate lists: a list-set chooser, a find box and a tab control with one tree
 * view for each of the four lists, in the order Wiegand match, white, black and ignore. Each view
 * shows its list through that list's own filter model. The find box's text becomes one EntryFilter
 * that is set on all four filters. The tab captions carry each list's count, read as "N of M"
 * while the filter hides rows. showLists swaps in other lists and rewires the count signals
 * through followCounts, while m_inFind holds caption updates back during bulk filter changes so
 * they are redone once at the end.
 */
#include "app/PlateListPages.h"

#include "app/ListSetChooser.h"
#include "app/ListViewBinder.h"
#include "app/NumberColumnFitter.h"
#include "app/PageControl.h"
#include "lists/AccessListModel.h"
#include "lists/EntryFilter.h"
#include "lists/ListFilterModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// Indexed by page, in the order the pages are added below; updateCaptions appends each list's
// count to these.
const char* const kPageCaptions[4] = {"Wiegand match list", "White list", "Black list", "Ignore list"};

// Esc in the find box; an event filter, because the line edit lets the key pass unused.
class EscapeFilter : public QObject
{
public:
    EscapeFilter(QObject* parent, std::function<void()> onEscape)
        : QObject(parent)
        , m_onEscape(std::move(onEscape))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_onEscape();
            // The key is consumed here, so nothing after the filter handles Esc from the find box.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEscape;
};

}  // namespace

PlateListPages::PlateListPages(
    QWidget* parent, const std::array<AccessListModel*, 4>& lists, const part::DelegateFactory& delegateFor)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelPlateLists"));
    auto* pc = new PageControl(QSize(100, 25), this);
    PageControlPlateList = part::named(pc, "PageControlPlateList");
    // Neither the tab control nor its tab bar takes the focus, so Tab moves only between the
    // views, the find box and the other fields.
    pc->setFocusPolicy(Qt::NoFocus);
    pc->tabBar()->setFocusPolicy(Qt::NoFocus);
    tsWiegandList
        = pc->addPage(QStringLiteral("tsWiegandList"), QStringLiteral("Wiegand match list"), part::kPageBorder);
    tsWhiteList = pc->addPage(QStringLiteral("tsWhiteList"), QStringLiteral("White list"), 0);
    tsBlackList = pc->addPage(QStringLiteral("tsBlackList"), QStringLiteral("Black list"), 0);
    tsIgnoreList = pc->addPage(QStringLiteral("tsIgnoreList"), QStringLiteral("Ignore list"), 0);
    const std::array<QWidget*, 4> pages{tsWiegandList, tsWhiteList, tsBlackList, tsIgnoreList};
    const char* const names[4] = {"PlateList1", "WhiteList1", "BlackList1", "IgnoreList1"};
    // The binders must be set before view() or filter() is called, because both read through
    // m_binders[page].
    for (size_t page = 0; page < 4; ++page)
        m_binders[page] = part::addListView(pages[page], lists[page], QLatin1String(names[page]), delegateFor);
    PlateList1 = view(0);
    WhiteList1 = view(1);
    BlackList1 = view(2);
    IgnoreList1 = view(3);
    for (int page = 0; page < 4; ++page) {
        QTreeView* v = view(page);
        v->header()->resizeSection(0, 35);
        v->header()->resizeSection(1, 140);
        // A period reads as "2026-01-01 – 2026-12-31, 08:00–17:00, Mon–Fri": room for it whole.
        v->header()->resizeSection(2, page == 0 ? 140 : 300);
        // Each view's fitter is bound to one list; showLists replaces it when a page gets another
        // list.
        m_fitters[size_t(page)] = new NumberColumnFitter(v, lists[static_cast<size_t>(page)]);
    }

    ListsFor = new ListSetChooser(this);

    // Made after the views: the find box comes last when Tab walks the window (see TFormMain).
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("Find plate, wiegand id-number or validity (Ctrl+F)"));
    edtFind->setClearButtonEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListsFor);
    layout->addSpacing(3);
    layout->addWidget(edtFind);
    layout->addSpacing(3);
    layout->addWidget(PageControlPlateList, 1);

    m_findShortcut = new QShortcut(QKeySequence::Find, this);
    m_findShortcut->setObjectName(QStringLiteral("FindShortcut"));
    connect(m_findShortcut, &QShortcut::activated, this, &PlateListPages::focusFind);
    // The filter is a child of the find box, so it is deleted along with it.
    edtFind->installEventFilter(new EscapeFilter(edtFind, [this] { leaveFind(); }));
    connect(edtFind, &QLineEdit::textChanged, this, &PlateListPages::applyFind);
    // Enter keeps the find text and its filter, and moves the focus to the list on display.
    connect(edtFind, &QLineEdit::returnPressed, this, [this] {
        if (QTreeView* v = currentView())
            v->setFocus(Qt::OtherFocusReason);
    });

    followCounts();
    connect(PageControlPlateList, &QTabWidget::currentChanged, this, &PlateListPages::updateCaptions);
}

void PlateListPages::followCounts()
{
    // Counts follow every change of a list, whichever command made it.
    delete m_countsContext;
    m_countsContext = new QObject(this);
    for (int page = 0; page < 4; ++page) {
        ListFilterModel* f = filter(page);
        connect(f, &QAbstractItemModel::modelReset, m_countsContext, [this] { updateCaptions(); });
        connect(f, &QAbstractItemModel::rowsInserted, m_countsContext, [this] { updateCaptions(); });
        connect(f, &QAbstractItemModel::rowsRemoved, m_countsContext, [this] { updateCaptions(); });
        // Rows the filter hides change the "of N" all the same.
        connect(f->source(), &QAbstractItemModel::rowsInserted, m_countsContext, [this] { updateCaptions(); });
        connect(f->source(), &QAbstractItemModel::rowsRemoved, m_countsContext, [this] { updateCaptions(); });
    }
}

void PlateListPages::showLists(const std::array<AccessListModel*, 4>& lists)
{
    // New lists are filtered by the same find text that is shown, so they appear the same way the
    // old ones did.
    const EntryFilter entryFilter(edtFind->text());
    {
        const bool old = m_inFind;
        m_inFind = true;
        for (int page = 0; page < 4; ++page) {
            AccessListModel* list = lists[size_t(page)];
            // A page that keeps its list also keeps its filter and its fitter.
            if (binder(page)->model() == list)
                continue;
            // Each list keeps its own filter, living and dying with it.
            auto* f = list->findChild<ListFilterModel*>(QString(), Qt::FindDirectChildrenOnly);
            if (!f)
                f = new ListFilterModel(list, list);
            f->setFilter(entryFilter);
            binder(page)->setModel(list, f);
            delete m_fitters[size_t(page)];
            m_fitters[size_t(page)] = new NumberColumnFitter(view(page), list);
        }
        m_inFind = old;
    }
    // The count signals are reconnected to the filters now bound, and the captions are set once
    // for all pages.
    followCounts();
    updateCaptions();
}

int PlateListPages::pageOf(const AccessListModel* list) const
{
    for (int page = 0; page < 4; ++page)
        if (binder(page)->model() == list)
            return page;
    // Returns -1 when the list is on none of the pages.
    return -1;
}

QTreeView* PlateListPages::view(int page) const
{
    return binder(page)->view();
}

ListFilterModel* PlateListPages::filter(int page) const
{
    return binder(page)->filter();
}

QTreeView* PlateListPages::currentView() const
{
    const int page = PageControlPlateList->currentIndex();
    // currentIndex is -1 only when the control has no pages.
    return page < 0 ? nullptr : view(page);
}

void PlateListPages::applyFind()
{
    const EntryFilter entryFilter(edtFind->text());
    {
        // The captions are set once after all four lists are filtered.
        const bool old = m_inFind;
        // The old value is restored rather than cleared, so an outer caller that is already
        // holding captions back stays in that state.
        m_inFind = true;
        for (int page = 0; page < 4; ++page)
            filter(page)->setFilter(entryFilter);
        m_inFind = old;
    }
    updateCaptions();
    emit findChanged();
}

void PlateListPages::focusFind()
{
    edtFind->setFocus(Qt::ShortcutFocusReason);
    edtFind->selectAll();
}

void PlateListPages::leaveFind()
{
    edtFind->clear();
    if (QTreeView* v = currentView())
        v->setFocus(Qt::OtherFocusReason);
}

void PlateListPages::updateCaptions()
{
    // Calls made while the filters are changing are skipped; the caller updates the captions
    // itself afterwards.
    if (m_inFind)
        return;
    // A fixed locale keeps the digit grouping the same on every system: a white list showing 3 of
    // 1204 rows reads "White list (3 of 1,204)".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int page = 0; page < 4; ++page) {
        // While the find filter is on, the caption tells it shows part of the list.
        const ListFilterModel* f = filter(page);
        const QString count = f->isFiltering()
            ? QStringLiteral("%1 of %2").arg(english.toString(f->shownCount()), english.toString(f->source()->count()))
            : english.toString(f->shownCount());
        PageControlPlateList->setTabText(
            page, QStringLiteral("%1 (%2)").arg(QLatin1String(kPageCaptions[page]), count));
    }
    // Emitted after all four captions are set, on every update that is not skipped.
    emit countsChanged();
}
