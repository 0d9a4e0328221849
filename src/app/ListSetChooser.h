#pragma once
// "Lists for" above the list pages: which set of four lists the pages show and the commands work
// on, "All cameras" (the shared lists every camera receives) or one camera group's own lists.

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;

class ListSetChooser : public QWidget
{
    Q_OBJECT
public:
    explicit ListSetChooser(QWidget* parent);

    // "All cameras" first, then the groups in the order given. The choice stays on its group when
    // it is still there, else goes back to "All cameras" (and chosenChanged tells); with choose
    // given, that one is chosen (the same lists under a new name choose it without a signal).
    void setGroups(const QStringList& groups);
    void setGroups(const QStringList& groups, const QString& choose);
    QStringList groups() const { return m_groups; }
    // The chosen group; empty for "All cameras".
    QString chosenGroup() const;
    // Chooses a group (empty: "All cameras"); false when there is no such group.
    bool choose(const QString& group);

    QLabel* lblListsFor = nullptr;
    QComboBox* cbListsFor = nullptr;

    static QString AllCamerasText();

signals:
    // Another set was chosen (by the operator or through choose()); group empty for the shared lists.
    void chosenChanged(const QString& group);

private:
    QStringList m_groups;
    QString m_chosen;
    bool m_filling = false;
};
