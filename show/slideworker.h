// The one thread that prepares the next slides of every show of the run,
// while the main thread draws frames: jobs run one at a time, in the order
// given, each with its own cancel flag.
#pragma once

#include "show/slidejob.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CSlideWorker {
public:
    // One job handed to the worker: the job is the main thread's again once
    // IsEnded says so (or after Wait).
    class CTicket {
    public:
        explicit CTicket(std::unique_ptr<CSlideJob> pJob) : m_pJob(std::move(pJob)) {}
        bool IsEnded() const { return m_bEnded.load(std::memory_order_acquire); }
        // Only once ended: the job back, to look at or hand on.
        std::unique_ptr<CSlideJob> TakeJob() { return std::move(m_pJob); }

    private:
        friend class CSlideWorker;
        std::unique_ptr<CSlideJob> m_pJob;
        std::atomic<bool> m_bCancel{false};
        std::atomic<bool> m_bEnded{false};
    };

    CSlideWorker() = default;
    // Cancels what is left and joins the thread.
    ~CSlideWorker();
    CSlideWorker(const CSlideWorker&) = delete;
    CSlideWorker& operator=(const CSlideWorker&) = delete;

    // Queues the job; the thread starts with the first one.
    std::shared_ptr<CTicket> Submit(std::unique_ptr<CSlideJob> pJob);
    // Waits until the job has ended, at most nMillis (negative: without
    // limit); whether it has.
    bool Wait(CTicket& ticket, int nMillis = -1);
    // Asks the job to stop soon (a queued one does not start), and waits
    // for it to end: then nothing of it runs any more.
    void Cancel(CTicket& ticket);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed; // a job queued or ended, or the worker stopping
    std::deque<std::shared_ptr<CTicket>> m_queue;
    bool m_bStopping = false;
    std::thread m_thread;
};
