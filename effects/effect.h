// The effect interface every photo effect implements: a named object that
// changes a 24-bit picture in place, reporting one step per unit of work to
// an optional progress receiver that may cancel it.
#pragma once

#include "image/image.h"
#include "platform/types/wintypes.h"

#include <atomic>

// Implemented by whoever wants progress reports (the tools' progress bar);
// the saver attaches none.
class CEffectProgress {
public:
    virtual ~CEffectProgress() = default;
    virtual void Step() = 0;        // one unit of work done
    virtual BOOL IsCancelled() = 0; // TRUE: stop now
};

// What one Apply call is given besides the pictures: where its progress
// goes and a flag another thread sets to stop it. Nothing of it lives in the
// effect, so one effect object may run on several pictures at once.
struct CEffectRun {
    CEffectProgress* pProgress = nullptr;       // Step per unit of work; may cancel
    const std::atomic<bool>* pCancel = nullptr; // set: stop soon, Apply answers FALSE
};

class CEffect {
public:
    explicit CEffect(const CString& strName) : m_strName(strName), m_pProgress(nullptr) {}
    virtual ~CEffect() = default;

    virtual CString GetName() const { return m_strName; }
    virtual void SetName(const CString& strName) { m_strName = strName; }
    // Changes the picture in place; FALSE only when the progress receiver
    // cancels. Only the edge mask uses the extra picture.
    virtual BOOL Apply(CImage* pImage, CImage* pExtra) = 0;
    // The same with the run's progress and cancel flag in place of
    // SetProgress's receiver.
    BOOL Apply(CImage* pImage, CImage* pExtra, const CEffectRun& run);
    virtual void SetProgress(CEffectProgress* pProgress) { m_pProgress = pProgress; }
    // How many times Apply will call Step for this picture: one per row.
    virtual int GetStepCount(CImage* pImage) { return pImage->GetHeight(); }

protected:
    // After each unit of work: Step, then TRUE when the receiver cancels.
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

// For now the run's flag is asked through a progress receiver.
inline BOOL CEffect::Apply(CImage* pImage, CImage* pExtra, const CEffectRun& run)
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
    CEffectProgress* pOld = m_pProgress;
    SetProgress(&progress);
    const BOOL bDone = Apply(pImage, pExtra);
    SetProgress(pOld);
    return bDone;
}
