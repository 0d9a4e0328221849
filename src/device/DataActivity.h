#pragma once
// The bytes a transfer moved on the wire, counted while its requests run, so the progress box can
// tell a camera that sends nothing from one that is merely slow. The requests' thread writes it,
// any thread reads it.

#include <QtGlobal>

#include <atomic>

class DataActivity
{
public:
    // libcurl's running count of the request under way (down and up together); a smaller number
    // than the last one means a new request has started.
    void requestBytes(qint64 bytes);
    // Every byte so far, over all requests; it only grows.
    qint64 moved() const { return m_moved.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_moved{0};
    qint64 m_request = 0;  // the request under way so far; the requests' thread only
};
