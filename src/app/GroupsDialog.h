#pragma once
// Devices > "Groups…": the camera groups with how many devices belong to each and how many entries
// its own four lists hold; renames and deletes the chosen group through the window's commands.

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class GroupsDialog : public QDialog
{
    Q_OBJECT
public:
    struct Row {
        QString group;
        int devices = 0;
        qint64 entries = 0;
    };

    explicit GroupsDialog(QWidget* parent);

    // Fills the list; the group chosen before stays chosen while it is there.
    void setRows(const std::vector<Row>& rows);
    // The group on the chosen line; empty when none.
    QString chosenGroup() const;
    bool choose(const QString& group);

    QLabel* lblGroups = nullptr;
    QTreeWidget* lstGroups = nullptr;
    QLineEdit* EditGroupName = nullptr;
    QPushButton* btnGroupRename = nullptr;
    QPushButton* btnGroupDelete = nullptr;

signals:
    void renameRequested(const QString& group, const QString& newName);
    void deleteRequested(const QString& group);

private:
    void followChoice();
};
