// The effect interface every photo effect implements: a named object that
// changes a 24-bit picture in place, reporting one step per unit of work to
// an optional progress receiver that may cancel it.
#pragma once

#include "image/image.h"
#include "platform/types/wintypes.h"

// Implemented by whoever wants progress reports (the tools' progress bar);
// the saver attaches none.
class CEffectProgress {
public:
    virtual ~CEffectProgress() = default;
    virtual void Step() = 0;        // one unit of work done
    virtual BOOL IsCancelled() = 0; // TRUE: stop now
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
