#pragma once
// The one way the program reads local time, safe from any thread. Each local-time reading or
// conversion in Qt sets the time zone again (tzset), and glibc's tzset frees and copies its record
// of the zone each time under a lock of its own that no thread checker sees: parallel sends that
// name their camera copies would race there. So every such reading is made here, one at a time.

#include <QDate>
#include <QDateTime>
#include <QTime>

// The local date and time now.
QDateTime LocalNow();
// A local date and time (e.g. read from a file's name) as a point in time.
QDateTime LocalDateTime(QDate date, QTime time);
// A point in time (e.g. read as UTC from a file) as local date and time.
QDateTime LocalTimeOf(const QDateTime& time);
