/*
 * Widens column 0 of an access list view to fit its longest row number or caption. The fitter
 * listens to the model's reset and row-insert signals, measures only the rows involved, and widens
 * the header section when it is too narrow. It never narrows the column, so removing rows leaves
 * the width as it is. The constructor fits once, so a list that already has rows is right from the
 * start.
 */
#include "app/NumberColumnFitter.h"

#include "lists/AccessListModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

namespace {

// Counts decimal digits of the magnitude: 0 gives 1, 99 gives 2, 100000 gives 6, and -42 gives 2.
int digitsOf(qint64 n)
{
    int digits = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++digits;
    return digits;
}

}  // namespace

NumberColumnFitter::NumberColumnFitter(QTreeView* view, AccessListModel* model)
    : QObject(view)
    , m_view(view)
    , m_model(model)
{
    connect(model, &QAbstractItemModel::modelReset, this, &NumberColumnFitter::fitAll);
    connect(model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { fitRows(first, last); });
    fitAll();
}

int NumberColumnFitter::widthForDigits(int digits) const
{
    // The row painter draws 4 pixels in from the left; as much again keeps the last digit clear.
    const QFontMetrics metrics(m_view->font());
    // For 6 digits this measures "000000" in the view's font and adds 10 pixels.
    return metrics.horizontalAdvance(QString(digits, u'0')) + 10;
}

void NumberColumnFitter::fitRows(int first, int last)
{
    int digits = 1;
    // The loop starts at row 0 at the earliest and stops at count(), so a range beyond the list is
    // cut off. On an empty model fitAll passes 0 to -1, the loop does not run, and one digit is
    // fitted.
    for (int row = qMax(first, 0); row <= last && row < m_model->count(); ++row) {
        const ListEntry& e = m_model->entry(row);
        // An entry with a caption is measured by the caption's character count instead of its
        // number; an empty caption counts 0, which the floor of 1 covers.
        digits = qMax(digits, e.caption.isNull() ? digitsOf(e.rowNumber) : static_cast<int>(e.caption.size()));
    }
    fitDigits(digits);
}

void NumberColumnFitter::fitAll()
{
    fitRows(0, m_model->count() - 1);
}

void NumberColumnFitter::fitDigits(int digits)
{
    QHeaderView* header = m_view->header();
    const int wanted = widthForDigits(digits);
    // Only ever widens, so a column the operator has dragged wider keeps its width.
    if (header->sectionSize(0) < wanted)
        header->resizeSection(0, wanted);
}
