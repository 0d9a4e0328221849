#pragma once
// The findings of "Check lists", one line each: what was found, the plate, the list and its row
// numbers. Double-clicking a line asks the window to select those entries.

#include "lists/ListChecker.h"

#include <QDialog>
#include <vector>

class QLabel;
class QTreeWidget;

class CheckListsDialog : public QDialog
{
    Q_OBJECT
public:
    // rowNumbers: the row numbers (column " ") of each finding's rows, as the operator sees them.
    CheckListsDialog(
        QWidget* parent, std::vector<ListChecker::Finding> findings, const std::vector<QStringList>& rowNumbers);

    const std::vector<ListChecker::Finding>& findings() const { return m_findings; }
    // What a double-click on line i does.
    void activateLine(int line);

    QLabel* lblSummary = nullptr;
    QTreeWidget* lstFindings = nullptr;

signals:
    void findingActivated(const ListChecker::Finding& finding);

private:
    std::vector<ListChecker::Finding> m_findings;
};
