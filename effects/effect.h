// The effect interface every photo effect implements: a named object that
// changes a 24-bit picture in place, reporting one step per unit of work to
// an optional progress receiver that may cancel it.
#pragma once

#include "image/image.h"
#include "platform/types/wintypes.h"

#include <atomic>

// Implemented by whoever wants progress reports (the tools' progress bar);
// the saver attaches none. Called only on the thread that applies the effect.
class CEffectProgress {
public:
    virtual ~CEffectProgress() = default;
    virtual void Step() = 0;        // one unit of work done
    virtual BOOL IsCancelled() = 0; // TRUE: stop now
};

// What one Apply call is given besides the pictures: where its progress
// goes, a flag another thread sets to stop it and how many threads it may
// use. Nothing of it lives in the effect, so one effect object may run on
// several pictures at once.
struct CEffectRun {
    CEffectProgress* pProgress = nullptr;       // Step per unit of work; may cancel
    const std::atomic<bool>* pCancel = nullptr; // set: stop soon, Apply answers FALSE
    // Row bands at once: 0 as many as the process's pool has threads, 1 the
    // calling thread alone. The picture is the same for every count.
    int nThreads = 0;
};

// Reports one step to the run's receiver; TRUE when the run must stop.
inline BOOL ReportEffectStep(const CEffectRun& run)
{
    if (run.pProgress != nullptr) {
        run.pProgress->Step();
        if (run.pProgress->IsCancelled())
            return TRUE;
    }
    return run.pCancel != nullptr && run.pCancel->load(std::memory_order_relaxed) ? TRUE : FALSE;
}

class CEffect {
public:
    explicit CEffect(const CString& strName) : m_strName(strName), m_pProgress(nullptr) {}
    virtual ~CEffect() = default;

    virtual CString GetName() const { return m_strName; }
    virtual void SetName(const CString& strName) { m_strName = strName; }
    // Changes the picture in place; FALSE only when the run is cancelled.
    // Only the edge mask uses the extra picture. The catalogue's effects
    // write nothing to the effect object here: any number of calls may run
    // at once, on one object or several.
    BOOL Apply(CImage* pImage, CImage* pExtra, const CEffectRun& run) const { return ApplyRun(pImage, pExtra, run); }
    // The same on every core, reporting to SetProgress's receiver.
    virtual BOOL Apply(CImage* pImage, CImage* pExtra) { return ApplyRun(pImage, pExtra, CEffectRun{m_pProgress}); }
    virtual void SetProgress(CEffectProgress* pProgress) { m_pProgress = pProgress; }
    // How many times Apply will call Step for this picture: one per row.
    virtual int GetStepCount(CImage* pImage) { return pImage->GetHeight(); }

protected:
    // What an effect implements. An effect may instead override the
    // two-picture Apply and report through ReportStepCancelled; this then
    // runs it with the run's receiver and flag put in through SetProgress
    // for the call (so one such object runs one picture at a time).
    virtual BOOL ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const;

    // For such effects, after each unit of work: Step, then TRUE when the
    // receiver cancels.
    BOOL ReportStepCancelled()
    {
        if (m_pProgress == nullptr)
            return FALSE;
        m_pProgress->Step();
        return m_pProgress->IsCancelled();
    }

    CString m_strName;
    CEffectProgress* m_pProgress;
};

inline BOOL CEffect::ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const
{
    class CRunProgress : public CEffectProgress {
    public:
        explicit CRunProgress(const CEffectRun& r) : m_run(r) {}
        void Step() override
        {
            if (m_run.pProgress != nullptr)
                m_run.pProgress->Step();
        }
        BOOL IsCancelled() override
        {
            return (m_run.pCancel != nullptr && m_run.pCancel->load(std::memory_order_relaxed)) ||
                   (m_run.pProgress != nullptr && m_run.pProgress->IsCancelled());
        }

    private:
        const CEffectRun& m_run;
    };
    CRunProgress progress(run);
    auto* pSelf = const_cast<CEffect*>(this);
    CEffectProgress* pOld = m_pProgress;
    pSelf->SetProgress(&progress);
    const BOOL bDone = pSelf->Apply(pImage, pExtra);
    pSelf->SetProgress(pOld);
    return bDone;
}
