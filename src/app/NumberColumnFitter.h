#pragma once
// Keeps the row-number column of an access list view wide enough for its largest row number,
// so 100000 never shows as "10000". The column only grows; the operator may still widen it.

#include <QObject>

class AccessListModel;
class QTreeView;

class NumberColumnFitter : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of the view.
    NumberColumnFitter(QTreeView* view, AccessListModel* model);

    // The width column 0 needs for the number with this many digits.
    int widthForDigits(int digits) const;

private:
    void fitRows(int first, int last);
    void fitAll();
    void fitDigits(int digits);

    QTreeView* m_view;
    AccessListModel* m_model;
};
