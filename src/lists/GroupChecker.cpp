#include "lists/GroupChecker.h"

#include "lists/EntryFilter.h"
#include "lists/ListStore.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ListChecker {
namespace {

// The folded plates of a (group's, so mostly short) list, each with its first row.
QHash<QString, int> foldedFirstRows(const ListStore& list)
{
    QHash<QString, int> rows;
    rows.reserve(list.count());
    for (int r = 0; r < list.count(); ++r) {
        const QString folded = EntryFilter::FoldPlate(list.entry(r).first.toString());
        if (!folded.isEmpty() && !rows.contains(folded))
            rows.insert(folded, r);
    }
    return rows;
}

QSet<QString> exactPlates(const ListStore& list)
{
    QSet<QString> plates;
    plates.reserve(list.count());
    for (int r = 0; r < list.count(); ++r)
        plates.insert(list.entry(r).first.toString());
    return plates;
}

// The entries of `side` (a shared list) the cameras see, whose folded plate is on `other` (the
// group's list of the other colour); each with the first row of that plate on `other`.
std::vector<std::pair<int, int>> crossing(const ListStore& side, const QSet<QString>& replaced, const QHash<QString, int>& other)
{
    std::vector<std::pair<int, int>> hits;
    if (other.isEmpty())
        return hits;
    for (int r = 0; r < side.count(); ++r) {
        const QString plate = side.entry(r).first.toString();
        if (replaced.contains(plate))
            continue;
        const auto it = other.constFind(EntryFilter::FoldPlate(plate));
        if (it != other.cend())
            hits.emplace_back(r, it.value());
    }
    return hits;
}

}  // namespace

std::vector<GroupFinding> CheckGroup(
    const std::array<const ListStore*, 4>& shared, const std::array<const ListStore*, 4>& group)
{
    std::vector<GroupFinding> out;
    const ListStore* sharedWhite = shared[1];
    const ListStore* sharedBlack = shared[2];
    const ListStore* groupWhite = group[1];
    const ListStore* groupBlack = group[2];
    if (!sharedWhite || !sharedBlack || !groupWhite || !groupBlack)
        return out;
    const auto rowText = [](const ListStore& list, int row) { return list.cell(row, 0); };

    // Shared white entries the cameras still see, against the group's black list.
    for (const auto& [white, black] :
        crossing(*sharedWhite, exactPlates(*groupWhite), foldedFirstRows(*groupBlack))) {
        out.push_back({sharedWhite->entry(white).first.toString(), true, white, black,
            QStringLiteral("shared white list row %1, group's black list row %2")
                .arg(rowText(*sharedWhite, white), rowText(*groupBlack, black))});
    }
    // The group's white entries against the shared black entries the cameras still see: walked
    // from the shared black list, then put in the group white list's order.
    std::vector<GroupFinding> reverse;
    for (const auto& [black, white] :
        crossing(*sharedBlack, exactPlates(*groupBlack), foldedFirstRows(*groupWhite))) {
        reverse.push_back({groupWhite->entry(white).first.toString(), false, white, black,
            QStringLiteral("group's white list row %1, shared black list row %2")
                .arg(rowText(*groupWhite, white), rowText(*sharedBlack, black))});
    }
    std::stable_sort(reverse.begin(), reverse.end(),
        [](const GroupFinding& a, const GroupFinding& b) { return a.whiteRow < b.whiteRow; });
    out.insert(out.end(), reverse.begin(), reverse.end());
    return out;
}

QString GroupKindText()
{
    return QStringLiteral("On white and black list once merged");
}

QString GroupKindKey()
{
    return QStringLiteral("group-white-and-black");
}

}  // namespace ListChecker
