/*
 * Folds each request's running byte count into one total; a drop starts anew.
 */
#include "device/DataActivity.h"

void DataActivity::requestBytes(qint64 bytes)
{
    const qint64 grown = bytes >= m_request ? bytes - m_request : bytes;
    m_request = bytes;
    if (grown > 0)
        m_moved.fetch_add(grown, std::memory_order_relaxed);
}
