#pragma once
// The tree view the window uses for its five lists, reporting the few events the window
// reacts to after the view has handled them itself.

#include <QTreeView>

class ListView : public QTreeView
{
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

signals:
    // A mouse button went up anywhere in the view (rows or empty space), after the view
    // updated its selection.
    void mouseReleased();
    void mouseDoubleClicked();
    void keyReleased(int key);
    // Focus moved to another control of the window (not to a menu or another window).
    void exited();
    // The operator moved to a row by a click or a key; it is now the view's current row.
    void currentRowChosen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
