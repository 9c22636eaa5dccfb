// A small pool of worker threads for work cut into independent tasks (an
// effect's row bands). One pool serves the whole process, sized to the cores
// it may run on; any thread may submit to it, several at once, and the
// submitting thread works on its own tasks too.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CThreadPool {
public:
    // nThreads counts the submitting thread: nThreads - 1 workers.
    explicit CThreadPool(int nThreads);
    ~CThreadPool(); // lets running tasks end, then joins the workers
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // The process's pool, made on first use with one thread per core the
    // process may run on (a process pinned to one core gets no workers).
    static CThreadPool& GetProcessPool();
    // The cores this process may run on (its affinity), at least 1.
    static int CountUsableCores();

    // Threads that run tasks, the caller included.
    int GetThreadCount() const { return static_cast<int>(m_threads.size()) + 1; }

    // Runs fnTask(0) .. fnTask(nTasks - 1), at most nMaxThreads at once
    // (the caller included), and returns when every task has ended. The
    // caller calls fnPoll (when given) after each task it ran and whenever a
    // task ends while it waits: the place for progress reports, which stay
    // on the caller's thread. An exception from a task stops the tasks not
    // yet started and is thrown here once all have ended.
    void Run(int nTasks, int nMaxThreads, const std::function<void(int)>& fnTask,
             const std::function<void()>& fnPoll = {});

private:
    struct CJob {
        const std::function<void(int)>* pTask;
        int nTasks;
        int nMaxWorkers; // threads besides the caller
        int nNext = 0;   // the next task to start
        int nWorkers = 0;
        int nDone = 0;
        std::exception_ptr pError;
    };

    void WorkLoop();
    // The next task of a job, under the lock; -1 when none is left for
    // this thread (bWorker: a pool thread, held to the job's limit).
    static int ClaimTask(CJob& job, bool bWorker);
    void RunTask(CJob& job, int nTask, bool bWorker);

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_taskDone;
    std::deque<CJob*> m_jobs; // jobs with tasks not yet started
    bool m_bStopping = false;
    int m_nOwner; // the process whose threads these are (not a forked child)
    std::vector<std::thread> m_threads;
};
