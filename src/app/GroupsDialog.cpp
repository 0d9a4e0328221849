/*
 * Builds the Groups dialog in code: a list of groups with device and entry counts, a name field,
 * and Rename and Delete buttons. The dialog changes nothing itself. Its buttons emit
 * renameRequested or deleteRequested, and the owner refills the rows through setRows after acting.
 * The name field follows the chosen row, and followChoice enables each button only when its
 * request would make sense.
 */
#include "app/GroupsDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

GroupsDialog::GroupsDialog(QWidget* parent)
    : QDialog(parent)
{
    // Object names make the widgets findable by name with findChild.
    setObjectName(QStringLiteral("FormGroups"));
    setWindowTitle(QStringLiteral("Groups"));
    resize(480, 320);

    lblGroups
        = new QLabel(QStringLiteral("Each camera receives the lists of all cameras and those of its group."), this);
    lblGroups->setObjectName(QStringLiteral("lblGroups"));
    lblGroups->setWordWrap(true);

    lstGroups = new QTreeWidget(this);
    lstGroups->setObjectName(QStringLiteral("lstGroups"));
    lstGroups->setRootIsDecorated(false);
    lstGroups->setUniformRowHeights(true);
    // Columns: 0 holds the group name (read back by chosenGroup and choose), 1 the device count, 2
    // the entry count.
    lstGroups->setHeaderLabels({QStringLiteral("group"), QStringLiteral("devices"), QStringLiteral("entries")});
    lstGroups->header()->resizeSection(0, 220);
    lstGroups->header()->resizeSection(1, 80);

    EditGroupName = new QLineEdit(this);
    EditGroupName->setObjectName(QStringLiteral("EditGroupName"));
    EditGroupName->setPlaceholderText(QStringLiteral("new name of the chosen group"));
    btnGroupRename = new QPushButton(QStringLiteral("Rename"), this);
    btnGroupRename->setObjectName(QStringLiteral("btnGroupRename"));
    btnGroupDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnGroupDelete->setObjectName(QStringLiteral("btnGroupDelete"));
    auto* edit = new QHBoxLayout;
    edit->addWidget(EditGroupName, 1);
    edit->addWidget(btnGroupRename);
    edit->addWidget(btnGroupDelete);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblGroups);
    layout->addWidget(lstGroups, 1);
    layout->addLayout(edit);
    layout->addWidget(buttons);

    // Choosing another row copies its name into the field, so a rename starts from the current
    // name. The buttons are then re-evaluated.
    connect(lstGroups, &QTreeWidget::currentItemChanged, this, [this] {
        EditGroupName->setText(chosenGroup());
        followChoice();
    });
    connect(EditGroupName, &QLineEdit::textChanged, this, &GroupsDialog::followChoice);
    // The check repeats followChoice's condition, so the request is also skipped when the click
    // arrives by Enter. Example: group "North" with the field holding " North " trims to the same
    // name and emits nothing.
    connect(btnGroupRename, &QPushButton::clicked, this, [this] {
        const QString group = chosenGroup();
        const QString name = EditGroupName->text().trimmed();
        if (!group.isEmpty() && !name.isEmpty() && name != group)
            emit renameRequested(group, name);
    });
    // Enter in the name field acts as a click on Rename. QAbstractButton::click does nothing while
    // the button is disabled.
    connect(EditGroupName, &QLineEdit::returnPressed, btnGroupRename, &QPushButton::click);
    connect(btnGroupDelete, &QPushButton::clicked, this, [this] {
        if (const QString group = chosenGroup(); !group.isEmpty())
            emit deleteRequested(group);
    });
    followChoice();
}

// The chosen name is read before clear(), which drops the current item. It is chosen again if it
// is still among the new rows, otherwise the first row is chosen. Example: rows A, B with B
// chosen, then B renamed to C, so the new rows are A, C and A becomes chosen. Counts use the US
// English locale, so 12345 shows as "12,345".
void GroupsDialog::setRows(const std::vector<Row>& rows)
{
    const QString chosen = chosenGroup();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    lstGroups->clear();
    for (const Row& r : rows) {
        auto* item
            = new QTreeWidgetItem(QStringList{r.group, english.toString(r.devices), english.toString(r.entries)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        lstGroups->addTopLevelItem(item);
    }
    if (!choose(chosen) && lstGroups->topLevelItemCount() > 0)
        lstGroups->setCurrentItem(lstGroups->topLevelItem(0));
    // Set here as well as in the currentItemChanged handler, so an empty list leaves the field
    // empty.
    EditGroupName->setText(chosenGroup());
    followChoice();
}

QString GroupsDialog::chosenGroup() const
{
    const QTreeWidgetItem* item = lstGroups->currentItem();
    return item ? item->text(0) : QString();
}

// An empty name never matches. Otherwise this searches column 0 from the top, makes the first
// equal row current and returns whether one was found.
bool GroupsDialog::choose(const QString& group)
{
    if (group.isEmpty())
        return false;
    for (int i = 0; i < lstGroups->topLevelItemCount(); ++i) {
        if (lstGroups->topLevelItem(i)->text(0) == group) {
            lstGroups->setCurrentItem(lstGroups->topLevelItem(i));
            return true;
        }
    }
    return false;
}

// Delete needs a chosen group. Rename also needs a non-empty trimmed name that differs from that
// group.
void GroupsDialog::followChoice()
{
    const QString group = chosenGroup();
    const QString name = EditGroupName->text().trimmed();
    btnGroupDelete->setEnabled(!group.isEmpty());
    btnGroupRename->setEnabled(!group.isEmpty() && !name.isEmpty() && name != group);
}
