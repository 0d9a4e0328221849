#pragma once
// The Qt table model the window's views show: a list store that tells its views of each change
// (one reset per bulk command, never a signal per row). It gives texts only; what a row looks
// like (colours, marks) is the view's business.

#include "lists/ListStore.h"

#include <QAbstractTableModel>

class AccessListModel : public QAbstractTableModel, public ListStore
{
    Q_OBJECT
public:
    explicit AccessListModel(Kind kind, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display text (validity as "always" or its period, passwords as asterisks) and the tooltip of
    // a device reached over plain http.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // One row's selection changed (from the view or from the model's own rules).
    void rowSelectionChanged(int row, bool selected);
    // Many rows changed at once (select all, deselect all, reset, sort): views re-read the flags.
    void selectionReset();
    void scrollToRowRequested(int row);
    // The rows' content or order changed (what a list file holds); not sent for selection or marks.
    void contentChanged();
    // The selection or marks of many rows changed at once: views repaint what they show in one
    // go. No dataChanged is emitted for these, since a tree view answers that row by row.
    void rowFlagsChanged();

protected:
    void aboutToReset() override { beginResetModel(); }
    void didReset() override { endResetModel(); }
    void aboutToInsert(int row) override { beginInsertRows(QModelIndex(), row, row); }
    void didInsert() override { endInsertRows(); }
    void cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn) override;
    void rowLookChanged(int row) override;
    void aboutToReorder() override { emit layoutAboutToBeChanged(); }
    void didReorder(const std::vector<int>& order, bool inverse) override;
    void notifyRowSelection(int row, bool selected) override { emit rowSelectionChanged(row, selected); }
    void notifySelectionReset() override { emit selectionReset(); }
    void notifyScrollTo(int row) override { emit scrollToRowRequested(row); }
    void notifyRowFlags() override { emit rowFlagsChanged(); }
    void notifyContentChanged() override { emit contentChanged(); }
};
