#pragma once
// The questions before a delete the operator cannot see whole: they name what goes (the devices,
// the list and its count, the first plates) and that undo brings it back only until the program
// closes, since the undo steps are not kept across a restart.

#include <QString>
#include <QStringList>

namespace deletes {

// Names listed at most; the rest is counted ("and 7 more").
constexpr int kNamesShown = 10;

// "Delete the device gate-1?" / "Delete 3 devices: gate-1, gate-2, gate-3?"
QString devicesQuestion(const QStringList& hosts);
// "Delete 3 entries of the White list: AB12, CD34, EF56?"; names: the first plates (at most
// kNamesShown are shown), count: all of them.
QString entriesQuestion(const QString& listTitle, const QStringList& names, qsizetype count);
// "Clear list ?" with the list and its count.
QString clearListQuestion(const QString& listTitle, qsizetype count);

}  // namespace deletes
