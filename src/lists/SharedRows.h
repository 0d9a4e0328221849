#pragma once
// The rows of a list, shared copy-on-write: a saver or an undo step may hold the vector as it
// was while the list goes on changing. Reading never copies; the first change while another
// holder exists copies the vector once (the texts inside stay shared).

#include "lists/ListEntry.h"

#include <atomic>
#include <memory>

class SharedRows
{
public:
    using Ptr = std::shared_ptr<ListRows>;

    SharedRows()
        : m_p(std::make_shared<ListRows>())
    {}

    const ListRows& get() const { return *m_p; }
    ListRows& mut()
    {
        if (!soleOwner())
            m_p = std::make_shared<ListRows>(*m_p);
        return *m_p;
    }
    // The vector as it is now; later changes of the list do not reach it.
    std::shared_ptr<const ListRows> share() const { return m_p; }
    // Puts another vector in place and hands back the current one (never null).
    Ptr exchange(Ptr other)
    {
        if (!other)
            other = std::make_shared<ListRows>();
        m_p.swap(other);
        return other;
    }

    size_t size() const { return m_p->size(); }
    bool empty() const { return m_p->empty(); }
    const ListEntry& operator[](size_t i) const { return (*m_p)[i]; }
    ListEntry& operator[](size_t i) { return mut()[i]; }
    ListRows::const_iterator begin() const { return m_p->cbegin(); }
    ListRows::const_iterator end() const { return m_p->cend(); }
    ListRows::iterator begin() { return mut().begin(); }
    ListRows::iterator end() { return mut().end(); }

    void push_back(ListEntry&& e) { mut().push_back(std::move(e)); }
    void reserve(size_t n) { mut().reserve(n); }
    void resize(size_t n) { mut().resize(n); }
    ListRows::iterator erase(ListRows::iterator first, ListRows::iterator last) { return mut().erase(first, last); }
    SharedRows& operator=(ListRows&& rows)
    {
        m_p = std::make_shared<ListRows>(std::move(rows));
        return *this;
    }
    // Takes rows over; the old vector goes to rows (or stays with its other holders).
    void swap(ListRows& rows)
    {
        if (!soleOwner()) {
            m_p = std::make_shared<ListRows>(std::move(rows));
            rows = ListRows();
            return;
        }
        m_p->swap(rows);
    }

private:
    // Whether the rows may be changed in place. The count is read relaxed: a holder on another
    // thread (a save) that let go just now must also have finished reading, so the fence orders
    // its reads before our writes. Holders should still be let go on the window's thread (the
    // saver does), which is also what ThreadSanitizer checks: it does not model fences.
    bool soleOwner() const
    {
        if (m_p.use_count() > 1)
            return false;
#if !defined(__SANITIZE_THREAD__)
        std::atomic_thread_fence(std::memory_order_acquire);
#endif
        return true;
    }

    Ptr m_p;
};
