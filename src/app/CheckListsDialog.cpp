/*
 * Shows the "Check lists" findings, one tree line each, with the merged-group findings appended
 * after them. Line positions map first onto m_findings and then onto m_merged, and activateLine
 * relies on this order to emit the right signal. rowNumbers runs parallel to the findings by
 * index. The summary counts both kinds and is refreshed whenever merged findings are added.
 */
#include "app/CheckListsDialog.h"

#include "lists/GroupChecker.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A long run of duplicates would make one line as wide as the screen.
QString rowText(const QStringList& numbers)
{
    // Twelve numbers, for example, show the first ten and then "and 2 more".
    constexpr int kShown = 10;
    if (numbers.size() <= kShown)
        return numbers.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more")
        .arg(numbers.mid(0, kShown).join(QStringLiteral(", ")))
        .arg(numbers.size() - kShown);
}

}  // namespace

CheckListsDialog::CheckListsDialog(
    QWidget* parent, std::vector<ListChecker::Finding> findings, const std::vector<QStringList>& rowNumbers)
    : QDialog(parent)
    , m_findings(std::move(findings))
{
    setObjectName(QStringLiteral("FormCheckLists"));
    setWindowTitle(QStringLiteral("Check lists"));
    resize(640, 400);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    showSummary();

    lstFindings = new QTreeWidget(this);
    lstFindings->setObjectName(QStringLiteral("lstFindings"));
    lstFindings->setRootIsDecorated(false);
    lstFindings->setUniformRowHeights(true);
    lstFindings->setHeaderLabels({QStringLiteral("finding"), QStringLiteral("number plate"), QStringLiteral("list"),
        QStringLiteral("rows"), QStringLiteral("details")});
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_findings.size()));
    // A finding without a matching rowNumbers entry gets an empty rows column.
    for (size_t i = 0; i < m_findings.size(); ++i) {
        const ListChecker::Finding& f = m_findings[i];
        items.append(new QTreeWidgetItem(QStringList{ListChecker::KindText(f.kind), f.plate,
            ListChecker::ListTitle(f.list), i < rowNumbers.size() ? rowText(rowNumbers[i]) : QString(), f.detail}));
    }
    lstFindings->addTopLevelItems(items);
    lstFindings->header()->resizeSection(0, 160);
    lstFindings->header()->resizeSection(1, 100);
    lstFindings->header()->resizeSection(2, 120);
    // The clicked item's top-level position is its index across findings and merged findings
    // together.
    connect(lstFindings, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item) { activateLine(lstFindings->indexOfTopLevelItem(item)); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(lstFindings, 1);
    layout->addWidget(buttons);
}

void CheckListsDialog::showSummary()
{
    lblSummary->setText(QStringLiteral("%1 findings. Double-click a line to select its entries.")
                            .arg(m_findings.size() + m_merged.size()));
}

void CheckListsDialog::addMergedFindings(const std::vector<MergedFinding>& merged)
{
    QList<QTreeWidgetItem*> items;
    for (const MergedFinding& f : merged) {
        m_merged.push_back(f);
        // An empty whiteSet shows list 1's title alone; otherwise the title is followed by the
        // group whose white list holds the entry.
        const QString list = f.whiteSet.isEmpty()
            ? ListChecker::ListTitle(1)
            : QStringLiteral("%1 of group %2").arg(ListChecker::ListTitle(1), f.whiteSet);
        items.append(new QTreeWidgetItem(QStringList{ListChecker::GroupKindText(), f.plate, list, f.whiteRowNumber,
            QStringLiteral("group %1: %2").arg(f.group, f.detail)}));
    }
    lstFindings->addTopLevelItems(items);
    showSummary();
}

void CheckListsDialog::activateLine(int line)
{
    if (line >= 0 && size_t(line) < m_findings.size())
        emit findingActivated(m_findings[size_t(line)]);
    else if (line >= 0 && size_t(line) < m_findings.size() + m_merged.size())
        emit mergedFindingActivated(m_merged[size_t(line) - m_findings.size()]);
}
