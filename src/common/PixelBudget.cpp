#include "common/PixelBudget.h"

#include <algorithm>

namespace coffrel {

void PixelBudget::take(qint64 n)
{
    std::unique_lock lock(m_mutex);
    // In turn: a large picture waiting for room is not passed by smaller ones that keep coming.
    const quint64 ticket = m_nextTicket++;
    m_freed.wait(lock, [&] { return ticket == m_serving && (m_held == 0 || m_held + n <= m_budget); });
    m_held += n;
    m_peak = std::max(m_peak, m_held);
    ++m_serving;
    lock.unlock();
    m_freed.notify_all();
}

void PixelBudget::give(qint64 n)
{
    {
        std::lock_guard lock(m_mutex);
        m_held -= n;
    }
    m_freed.notify_all();
}

qint64 PixelBudget::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

qint64 PixelBudget::peak() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

}  // namespace coffrel
