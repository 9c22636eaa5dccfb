// The working memory photo decodes may take at once in this process. Each
// decode reserves its estimated cost first and waits until the others leave
// room; a photo whose cost alone exceeds the budget is refused. Shared by
// every thread (the show's, the import's jobs).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

class CDecodeBudget {
public:
    static constexpr std::size_t kDefaultBytes = std::size_t(512) << 20;

    explicit CDecodeBudget(std::size_t nBytes = kDefaultBytes) : m_nTotal(nBytes) {}
    CDecodeBudget(const CDecodeBudget&) = delete;
    CDecodeBudget& operator=(const CDecodeBudget&) = delete;

    // The process's budget, kDefaultBytes unless SetTotal changed it.
    static CDecodeBudget& GetProcessBudget();

    // Blocks until nBytes fit beside the reservations held; FALSE at once
    // when nBytes alone exceed the budget.
    bool Reserve(std::size_t nBytes);
    void Release(std::size_t nBytes);

    std::size_t GetTotal() const;
    void SetTotal(std::size_t nBytes);
    std::size_t GetReserved() const;
    // The most ever reserved at once, for tests and benchmarks.
    std::size_t GetPeakReserved() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::size_t m_nTotal;
    std::size_t m_nReserved = 0;
    std::size_t m_nPeak = 0;
};

// A reservation held for one decode's lifetime.
class CDecodeReservation {
public:
    CDecodeReservation(CDecodeBudget& budget, std::size_t nBytes) : m_budget(budget), m_nBytes(nBytes)
    {
        m_bHeld = m_budget.Reserve(nBytes);
    }
    ~CDecodeReservation()
    {
        if (m_bHeld)
            m_budget.Release(m_nBytes);
    }
    CDecodeReservation(const CDecodeReservation&) = delete;
    CDecodeReservation& operator=(const CDecodeReservation&) = delete;
    bool IsHeld() const { return m_bHeld; }

private:
    CDecodeBudget& m_budget;
    std::size_t m_nBytes;
    bool m_bHeld = false;
};
