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

    // A plate a group's cameras see on the white and the black list once the group's lists are
    // merged with the shared ones: one side in the shared lists, the other in the group's.
    struct MergedFinding {
        QString group;
        QString plate;
        QString whiteSet;  // whose white list holds the entry: empty = the shared lists, else group
        int whiteRow = 0;  // its position in that white list
        QString whiteRowNumber;
        QString detail;
    };
    // Lines after the findings; the summary counts them too.
    void addMergedFindings(const std::vector<MergedFinding>& merged);

    const std::vector<ListChecker::Finding>& findings() const { return m_findings; }
    const std::vector<MergedFinding>& mergedFindings() const { return m_merged; }
    // What a double-click on line i does.
    void activateLine(int line);

    QLabel* lblSummary = nullptr;
    QTreeWidget* lstFindings = nullptr;

signals:
    void findingActivated(const ListChecker::Finding& finding);
    void mergedFindingActivated(const CheckListsDialog::MergedFinding& finding);

private:
    void showSummary();

    std::vector<ListChecker::Finding> m_findings;
    std::vector<MergedFinding> m_merged;
};
