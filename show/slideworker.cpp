// The worker thread: takes the oldest job, runs it with its ticket's
// cancel flag, marks it ended and wakes whoever waits.
#include "show/slideworker.h"

#include <algorithm>
#include <chrono>

// One mutex guards the queue and the stopping flag, and one condition variable carries every
// wakeup. Submit appends a ticket and starts the thread on first use; Run takes tickets from the
// front and lets go of the mutex only to sleep or to run a job. Wait and Cancel sleep until the
// ticket's ended flag is set.
CSlideWorker::~CSlideWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
        for (const std::shared_ptr<CTicket>& p : m_queue)
            p->m_bCancel.store(true);
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<CSlideWorker::CTicket> CSlideWorker::Submit(std::unique_ptr<CSlideJob> pJob)
{
    auto pTicket = std::make_shared<CTicket>(std::move(pJob));
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(pTicket);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
    return pTicket;
}

bool CSlideWorker::Wait(CTicket& ticket, int nMillis)
{
    std::unique_lock lock(m_mutex);
    if (nMillis < 0) {
        m_changed.wait(lock, [&] { return ticket.IsEnded(); });
        return true;
    }
    return m_changed.wait_for(lock, std::chrono::milliseconds(nMillis), [&] { return ticket.IsEnded(); });
}

void CSlideWorker::Cancel(CTicket& ticket)
{
    {
        // A job still queued leaves the queue at once, so that cancelling
        // never waits for another show's job.
        std::lock_guard lock(m_mutex);
        ticket.m_bCancel.store(true);
        const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                     [&](const std::shared_ptr<CTicket>& p) { return p.get() == &ticket; });
        if (it != m_queue.end()) {
            m_queue.erase(it);
            ticket.m_bEnded.store(true, std::memory_order_release);
        }
    }
    Wait(ticket);
}

void CSlideWorker::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_bStopping || !m_queue.empty(); });
        // The queue is tested rather than the stopping flag, so tickets left at shutdown are still
        // popped and marked ended, without running, because their cancel flag is set.
        if (m_queue.empty())
            return; // stopping
        const std::shared_ptr<CTicket> pTicket = m_queue.front();
        m_queue.pop_front();
        if (!pTicket->m_bCancel.load()) {
            // Running unlocked lets the main thread submit, cancel or time out meanwhile; the
            // local shared_ptr keeps the ticket alive.
            lock.unlock();
            CEffectRun run;
            run.pCancel = &pTicket->m_bCancel;
            RunSlideJob(*pTicket->m_pJob, run);
            lock.lock();
        }
        // Set under the mutex, so no waiter misses it between its test and its sleep.
        pTicket->m_bEnded.store(true, std::memory_order_release);
        m_changed.notify_all();
    }
}
