// The worker pool: one queue of jobs under one lock; a task is claimed and
// finished under it, run outside it.
#include "platform/threads/threadpool.h"

#include <algorithm>
#include <sched.h>
#include <unistd.h>

CThreadPool::CThreadPool(int nThreads) : m_nOwner(getpid())
{
    // Threads that cannot be made (no memory for their stacks) are done
    // without: the caller alone still runs every task.
    m_threads.reserve(static_cast<std::size_t>(std::max(nThreads - 1, 0)));
    try {
        for (int i = 1; i < nThreads; ++i)
            m_threads.emplace_back([this] { WorkLoop(); });
    } catch (const std::exception&) {
    }
}

CThreadPool::~CThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_workReady.notify_all();
    // A forked child has none of its parent's workers to wait for.
    const bool bOwner = getpid() == m_nOwner;
    for (std::thread& thread : m_threads) {
        if (bOwner)
            thread.join();
        else
            thread.detach();
    }
}

CThreadPool& CThreadPool::GetProcessPool()
{
    static CThreadPool pool(CountUsableCores());
    return pool;
}

int CThreadPool::CountUsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int CThreadPool::ClaimTask(CJob& job, bool bWorker)
{
    if (job.nNext >= job.nTasks || (bWorker && job.nWorkers >= job.nMaxWorkers))
        return -1;
    if (bWorker)
        ++job.nWorkers;
    return job.nNext++;
}

void CThreadPool::RunTask(CJob& job, int nTask, bool bWorker)
{
    std::exception_ptr pError;
    try {
        (*job.pTask)(nTask);
    } catch (...) {
        pError = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pError != nullptr && job.pError == nullptr) {
            job.pError = pError;
            job.nDone += job.nTasks - job.nNext; // the rest never start
            job.nNext = job.nTasks;
        }
        if (bWorker)
            --job.nWorkers;
        ++job.nDone;
    }
    m_taskDone.notify_all();
}

void CThreadPool::WorkLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        CJob* pJob = nullptr;
        int nTask = -1;
        for (CJob* pCandidate : m_jobs) {
            nTask = ClaimTask(*pCandidate, true);
            if (nTask >= 0) {
                pJob = pCandidate;
                break;
            }
        }
        if (pJob == nullptr) {
            if (m_bStopping)
                return;
            m_workReady.wait(lock);
            continue;
        }
        lock.unlock();
        RunTask(*pJob, nTask, true);
        lock.lock();
    }
}

void CThreadPool::Run(int nTasks, int nMaxThreads, const std::function<void(int)>& fnTask,
                      const std::function<void()>& fnPoll)
{
    if (nTasks <= 0)
        return;
    CJob job;
    job.pTask = &fnTask;
    job.nTasks = nTasks;
    job.nMaxWorkers = std::min(std::max(nMaxThreads, 1), nTasks) - 1;
    if (job.nMaxWorkers > 0 && !m_threads.empty() && getpid() == m_nOwner) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(&job);
        }
        if (job.nMaxWorkers == 1)
            m_workReady.notify_one();
        else
            m_workReady.notify_all();
    }

    // A poll that throws stops the tasks not yet started like a task that
    // throws: the job lives here until the last running one has ended.
    auto poll = [&] {
        if (!fnPoll)
            return;
        try {
            fnPoll();
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (job.pError == nullptr) {
                job.pError = std::current_exception();
                job.nDone += job.nTasks - job.nNext;
                job.nNext = job.nTasks;
            }
        }
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    for (int nTask; (nTask = ClaimTask(job, false)) >= 0;) {
        lock.unlock();
        RunTask(job, nTask, false);
        poll();
        lock.lock();
    }
    // Every task has started: the job leaves the queue and the caller waits
    // for the workers' last ones.
    m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), &job), m_jobs.end());
    while (job.nDone < job.nTasks) {
        m_taskDone.wait(lock);
        lock.unlock();
        poll();
        lock.lock();
    }
    lock.unlock();
    poll();
    if (job.pError != nullptr)
        std::rethrow_exception(job.pError);
}
