// Row bands on the process's pool, progress and cancellation on the caller.
#include "effects/bands.h"

#include "platform/threads/threadpool.h"

#include <algorithm>
#include <atomic>

CBands::CBands(const CEffectRun& run, int nRows, int nMinRows, int nPerThread) : m_run(run), m_nRows(std::max(nRows, 0))
{
    m_nThreads = run.nThreads > 0 ? run.nThreads : CThreadPool::GetProcessPool().GetThreadCount();
    nMinRows = std::max(nMinRows, 1);
    m_nBands = 1;
    m_nBandRows = m_nRows;
    // Two full minimum bands are the least worth splitting, which also keeps nMost at 2 or more
    // and so a valid divisor.
    if (m_nThreads > 1 && m_nRows >= 2 * nMinRows) {
        const int nMost = std::min(m_nThreads * std::max(nPerThread, 1), m_nRows / nMinRows);
        m_nBandRows = (m_nRows + nMost - 1) / nMost;
        // Counted again because rounding the band height up can leave fewer bands: 50 rows with
        // nMost 16 give bands of 4 rows, so 13 bands rather than 16 with empty ones at the end.
        m_nBands = (m_nRows + m_nBandRows - 1) / m_nBandRows;
    }
}

int CBands::GetEndRow(int nBand) const
{
    // The last band takes what remains: of 50 rows in bands of 4, band 12 ends at 50, not 52.
    return std::min(m_nRows, (nBand + 1) * m_nBandRows);
}

BOOL CBands::Run(const std::function<int(int)>& fnBand) const
{
    std::atomic<bool> bStop{false};
    std::atomic<int> nStepsDone{0};
    const CEffectRun& run = m_run;
    auto isStopped = [&] {
        return bStop.load(std::memory_order_relaxed) ||
               (run.pCancel != nullptr && run.pCancel->load(std::memory_order_relaxed));
    };
    // Needs no atomic, since poll alone touches it.
    int nReported = 0;
    // On the caller's thread: the steps of the bands that ended, until the
    // receiver cancels.
    auto poll = [&] {
        const int nDone = nStepsDone.load(std::memory_order_acquire);
        for (; nReported < nDone && !bStop.load(std::memory_order_relaxed); ++nReported)
            if (run.pProgress != nullptr) {
                run.pProgress->Step();
                if (run.pProgress->IsCancelled())
                    bStop.store(true, std::memory_order_relaxed);
            }
    };
    std::function<void(int)> task = [&](int nBand) {
        // A stop skips bands not yet begun; one already inside fnBand runs to its end.
        if (isStopped())
            return;
        nStepsDone.fetch_add(fnBand(nBand), std::memory_order_release);
    };
    CThreadPool::GetProcessPool().Run(m_nBands, m_nThreads, task, poll);
    // A cancel that arrives after the last band began still answers FALSE, even if every row was
    // done.
    return isStopped() ? FALSE : TRUE;
}
