// The import's worker threads: each takes the next photo, the main thread
// shows progress and messages, and a signal ends the run at once with
// nothing of it left behind.
#pragma once

#include "tools/import/import.h"
#include "tools/import/progress.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// From now on SIGINT, SIGTERM and SIGHUP only set a flag (no SA_RESTART, so
// a blocked read returns); the number of the signal caught, 0 for none.
void CatchStopSignals();
int GetStopSignal();

class CImportRun {
public:
    CImportRun(const std::vector<CPhotoTask>& tasks, const CImportJob& job);

    // Runs every task on nJobs threads, showing progress and passing each
    // failure to pfnMessage. A signal ends the process from here, with exit
    // status 128 + its number.
    void Run(int nJobs, CImportProgress& progress, const std::function<void(const std::string&)>& pfnMessage);

    const std::vector<CImportResult>& GetResults() const { return m_results; }

private:
    void Work();
    void FlushMessages(CImportProgress& progress, const std::function<void(const std::string&)>& pfnMessage);

    const std::vector<CPhotoTask>& m_tasks;
    CImportJob m_job;
    std::vector<CImportResult> m_results;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nNext{0};
    std::atomic<int> m_nLastStarted{-1};
    std::mutex m_mutex; // guards m_nDone, m_messages and the results
    std::condition_variable m_changed;
    int m_nDone = 0;
    std::deque<std::string> m_messages;
};
