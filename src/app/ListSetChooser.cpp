/*
 * Builds the "Lists for" row, a label and a combo box whose first entry is the shared lists and
 * whose later entries are the group names in the order given. m_groups mirrors the combo's entries
 * after the first, so combo index i stands for m_groups[i - 1]. m_chosen holds the chosen group
 * (empty for the first entry), and it is the value chosenChanged reports. While the combo is
 * refilled, m_filling keeps its index signals from reaching the handler.
 */
#include "app/ListSetChooser.h"

#include "app/PartLayout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

ListSetChooser::ListSetChooser(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListSetChooser"));
    lblListsFor = part::label(this, "lblListsFor", QStringLiteral("Lists for"));
    cbListsFor = part::named(new QComboBox(this), "cbListsFor");
    cbListsFor->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbListsFor->setMinimumContentsLength(16);
    cbListsFor->setToolTip(QStringLiteral("The lists the pages show: those every camera receives, or a camera "
                                          "group's own, which its cameras receive on top of them"));
    lblListsFor->setBuddy(cbListsFor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblListsFor);
    layout->addWidget(cbListsFor, 1);
    setGroups({});
    // The handler skips refills and index -1 (the combo passes through it while cleared), and it
    // emits only when the group really differs from m_chosen.
    connect(cbListsFor, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        const QString group = index == 0 ? QString() : m_groups.value(index - 1);
        if (group == m_chosen)
            return;
        m_chosen = group;
        emit chosenChanged(group);
    });
}

QString ListSetChooser::AllCamerasText()
{
    return QStringLiteral("All cameras");
}

void ListSetChooser::setGroups(const QStringList& groups, const QString& choose)
{
    // A choose that is not among groups leaves m_chosen empty, so the refill shows "All cameras"
    // without emitting chosenChanged.
    m_chosen = groups.contains(choose) ? choose : QString();
    setGroups(groups);
}

void ListSetChooser::setGroups(const QStringList& groups)
{
    m_groups = groups;
    {
        const bool old = m_filling;
        m_filling = true;
        cbListsFor->clear();
        cbListsFor->addItem(AllCamerasText());
        cbListsFor->addItems(groups);
        // With groups {"A", "B"} and m_chosen "B", at is 1 and the combo shows index 2.
        const qsizetype at = m_chosen.isEmpty() ? -1 : groups.indexOf(m_chosen);
        cbListsFor->setCurrentIndex(at < 0 ? 0 : int(at) + 1);
        m_filling = old;
    }
    // The refill's own signals were suppressed, so a chosen group that has gone is reported here.
    if (!m_chosen.isEmpty() && !groups.contains(m_chosen)) {
        m_chosen.clear();
        emit chosenChanged(m_chosen);
    }
}

QString ListSetChooser::chosenGroup() const
{
    return m_chosen;
}

bool ListSetChooser::choose(const QString& group)
{
    // Choosing goes through the combo index, so the handler updates m_chosen and emits; picking
    // the entry already shown emits nothing.
    if (group.isEmpty()) {
        cbListsFor->setCurrentIndex(0);
        return true;
    }
    const qsizetype at = m_groups.indexOf(group);
    if (at < 0)
        return false;
    cbListsFor->setCurrentIndex(int(at) + 1);
    return true;
}
