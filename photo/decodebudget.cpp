// One lock and one condition: a release wakes every waiter, each checks
// whether it fits now.
#include "photo/decodebudget.h"

#include <algorithm>

// Counts reserved bytes against a limit, with the counters guarded by one mutex. Reserve adds to
// the count once the request fits, and Release subtracts from it. Release and SetTotal both notify
// after dropping the lock, since either can change a waiter's answer.
CDecodeBudget& CDecodeBudget::GetProcessBudget()
{
    static CDecodeBudget budget;
    return budget;
}

bool CDecodeBudget::Reserve(std::size_t nBytes)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (nBytes > m_nTotal)
        return false;
    // The first test ends the wait when SetTotal drops the limit below this request, which no
    // release could then satisfy.
    m_freed.wait(lock, [&] { return nBytes > m_nTotal || m_nReserved + nBytes <= m_nTotal; });
    if (nBytes > m_nTotal)
        return false; // the budget was lowered meanwhile
    m_nReserved += nBytes;
    m_nPeak = std::max(m_nPeak, m_nReserved);
    return true;
}

void CDecodeBudget::Release(std::size_t nBytes)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Clamped at zero, because the unsigned count would otherwise wrap to a huge value.
        m_nReserved -= std::min(nBytes, m_nReserved);
    }
    m_freed.notify_all();
}

std::size_t CDecodeBudget::GetTotal() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nTotal;
}

void CDecodeBudget::SetTotal(std::size_t nBytes)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_nTotal = nBytes;
    }
    m_freed.notify_all();
}

std::size_t CDecodeBudget::GetReserved() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nReserved;
}

std::size_t CDecodeBudget::GetPeakReserved() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nPeak;
}
