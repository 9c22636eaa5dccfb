// Workers pull photos by an atomic index; the main thread wakes on each
// result (and every 50 ms) to redraw the bar and to see a signal.
#include "tools/import/run.h"

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Runs the photo tasks on worker threads and gathers one result per task, in task order. Workers
// share only atomics until a photo is finished, then record its result and message under m_mutex.
// The calling thread holds that mutex except while it waits, so it reads the count and messages
// without a race. CatchStopSignals has to be called before Run for a signal to be noticed there.
std::atomic<int> g_nSignal{0};

extern "C" void OnSignal(int nSignal)
{
    g_nSignal.store(nSignal);
}

} // namespace

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int GetStopSignal()
{
    return g_nSignal.load();
}

// Keeps a reference to tasks, so the caller's vector must outlive this object. The results are
// sized up front: each worker fills its own slot and the vector never grows.
CImportRun::CImportRun(const std::vector<CPhotoTask>& tasks, const CImportJob& job)
    : m_tasks(tasks), m_job(job), m_results(tasks.size())
{
    m_job.m_pStop = &m_bStop;
}

void CImportRun::Run(int nJobs, CImportProgress& progress, const std::function<void(const std::string&)>& pfnMessage)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < nJobs; ++i)
        threads.emplace_back([this] { Work(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait has no predicate; a missed notification costs at most 50 ms.
    while (m_nDone < static_cast<int>(m_tasks.size())) {
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
        if (const int nSignal = GetStopSignal(); nSignal != 0) {
            // Stop at once: nothing more is written, nothing this run wrote
            // is left, and the list was never touched.
            m_bStop.store(true);
            m_job.m_pFiles->RemoveAllAndClose();
            progress.Clear();
            std::fputs("pixsav-import: interrupted; the picture list is unchanged\n", stderr);
            std::fflush(stderr);
            ::_exit(128 + nSignal);
        }
        FlushMessages(progress, pfnMessage);
        const int nCurrent = m_nLastStarted.load();
        progress.Update(m_nDone, nCurrent >= 0 ? m_tasks[static_cast<std::size_t>(nCurrent)].m_strPath : std::string());
    }
    // Needed when the workers finish before this thread first takes the lock: the loop body then
    // never runs.
    FlushMessages(progress, pfnMessage);
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
}

void CImportRun::Work()
{
    for (;;) {
        const int i = m_nNext.fetch_add(1);
        if (i >= static_cast<int>(m_tasks.size()))
            break;
        CImportResult result;
        // Tasks left after a stop still count as done, otherwise m_nDone would never reach the
        // total and Run would not return.
        if (m_bStop.load()) {
            result.m_state = EImportState::Stopped;
        } else {
            m_nLastStarted.store(i);
            result = ImportPhoto(m_tasks[static_cast<std::size_t>(i)], m_job);
        }
        // A full disk stops the others: the run cannot end well.
        if (result.m_state == EImportState::DiskFull)
            m_bStop.store(true);
        std::lock_guard<std::mutex> guard(m_mutex);
        // The error text has to be read before the result is moved into its slot.
        if (result.m_state == EImportState::Failed || result.m_state == EImportState::DiskFull)
            m_messages.push_back(m_tasks[static_cast<std::size_t>(i)].m_strPath + ": " + result.m_strError);
        m_results[static_cast<std::size_t>(i)] = std::move(result);
        ++m_nDone;
        m_changed.notify_one();
    }
}

void CImportRun::FlushMessages(CImportProgress& progress, const std::function<void(const std::string&)>& pfnMessage)
{
    if (m_messages.empty())
        return;
    progress.Clear();
    for (const std::string& message : m_messages)
        pfnMessage(message);
    m_messages.clear();
}
