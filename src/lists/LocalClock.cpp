#include "lists/LocalClock.h"

#include <mutex>

namespace {

std::mutex& zoneMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

QDateTime LocalNow()
{
    std::lock_guard lock(zoneMutex());
    return QDateTime::currentDateTime();
}

QDateTime LocalTimeOf(const QDateTime& time)
{
    std::lock_guard lock(zoneMutex());
    QDateTime local = time.toLocalTime();
    local.date();
    return local;
}

QDateTime LocalDateTime(QDate date, QTime time)
{
    std::lock_guard lock(zoneMutex());
    QDateTime local(date, time);
    // The offset is worked out now, under the lock, and kept with the value.
    local.toMSecsSinceEpoch();
    return local;
}
