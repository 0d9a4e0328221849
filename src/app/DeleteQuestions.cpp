/*
 * Builds the confirmation texts shown before deletes. Counts use a fixed English digit grouping.
 * Name lists stop at kNamesShown and count the rest. Every question ends with the same undo note.
 */
#include "app/DeleteQuestions.h"

#include <QLocale>

namespace deletes {

namespace {

QString grouped(qsizetype n)
{
    // The fixed locale makes 1234 read "1,234" whatever the system locale is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qint64>(n));
}

QString undoNote()
{
    return QStringLiteral("\n\nEdit > Undo brings them back until the program is closed; after that, this cannot be "
                          "undone.");
}

// "a, b, c" or "a, b, c and 7 more".
QString nameList(const QStringList& names, qsizetype count)
{
    const QStringList shown = names.mid(0, kNamesShown);
    QString text = shown.join(QStringLiteral(", "));
    // count may exceed the names given: 25 entries with 10 names yields the ten names and "and 15
    // more".
    if (count > shown.size())
        text += QStringLiteral(" and %1 more").arg(grouped(count - shown.size()));
    return text;
}

}  // namespace

QString devicesQuestion(const QStringList& hosts)
{
    const QString what = hosts.size() == 1
        ? QStringLiteral("Delete the device %1?").arg(hosts.front())
        : QStringLiteral("Delete %1 devices: %2?").arg(grouped(hosts.size()), nameList(hosts, hosts.size()));
    return what + undoNote();
}

QString entriesQuestion(const QString& listTitle, const QStringList& names, qsizetype count)
{
    return QStringLiteral("Delete %1 entries of the %2: %3?").arg(grouped(count), listTitle, nameList(names, count))
        + undoNote();
}

QString clearListQuestion(const QString& listTitle, qsizetype count)
{
    return QStringLiteral("Clear list ?\n\nThe %1 holds %2 %3; all of them are deleted.")
               .arg(listTitle, grouped(count), count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
        + undoNote();
}

}  // namespace deletes
