// A slide's drawing: the expensive work first, so the previous slide stays
// on the screen while this one is prepared and while its sound plays.
#include "show/slide.h"

#include "platform/audio/mmsystem.h"
#include "settings/settings.h"
#include "show/fitline.h"
#include "show/fitrect.h"
#include "show/slidepicture.h"
#include "show/transitionpicture.h"

#include <utility>

#include <limits>
#include <string>

CSlide::CSlide(const CString& path, CEffect* pEffect, CPictureStore* pStore, CDecodedSource* pSources)
    : m_path(path), m_pEffect(pEffect), m_pStore(pStore), m_pSources(pSources)
{
    if (m_pStore == nullptr) {
        // No budget: nothing ever goes to a cache file, so it needs no folder.
        m_pOwnStore = std::make_unique<CPictureStore>(std::numeric_limits<std::size_t>::max(), std::string());
        m_pStore = m_pOwnStore.get();
    }
    m_nKey = m_pStore->Register();
}

CSlide::~CSlide() = default;

bool CSlide::IsProcessed() const
{
    return m_pStore->Has(m_nKey);
}

namespace {

// Cancels the effect once the run is over, so that input during the
// processing of a large photograph ends the run without waiting for it.
class CRunWatch : public CEffectProgress {
public:
    explicit CRunWatch(CDC* pDC) : m_pDC(pDC), m_nSteps(0), m_bOver(FALSE) {}
    void Step() override { ++m_nSteps; }
    BOOL IsCancelled() override
    {
        // Asking takes the screen's events: every few rows is often enough.
        if (!m_bOver && m_nSteps % kRowsPerCheck == 0)
            m_bOver = m_pDC->IsRunOver();
        return m_bOver;
    }

private:
    static constexpr int kRowsPerCheck = 32;
    CDC* m_pDC;
    int m_nSteps;
    BOOL m_bOver;
};

} // namespace

CImage* CSlide::GetImage()
{
    return Process(nullptr);
}

CImage* CSlide::Process(CDC* pWatchedDC)
{
    if (CImage* pKept = m_pStore->Fetch(m_nKey))
        return pKept;
    // A picture that cannot be read stays the 16 x 16 white default and is
    // processed like any other; why goes to stderr, once per file.
    CString strWhy;
    std::unique_ptr<CImage> pImage;
    if (m_pSources != nullptr) {
        const CImage& source = m_pSources->Get(m_path);
        strWhy = m_pSources->GetWhy();
        // The store makes room before the copy, not after it.
        m_pStore->MakeRoom(source.GetPixelArraySize());
        pImage = std::make_unique<CImage>(source);
        // Without memory for the copy it is the default.
        if (pImage->GetWidth() != source.GetWidth() || pImage->GetHeight() != source.GetHeight())
            strWhy = "not enough memory to copy it";
    } else {
        pImage = CDecodedSource::Load(m_path, strWhy);
    }
    ReportSlidePicture("pixsav", m_path, strWhy);
    if (m_pEffect != nullptr) {
        CRunWatch watch(pWatchedDC);
        if (pWatchedDC != nullptr)
            m_pEffect->SetProgress(&watch);
        const BOOL bDone = ApplySlideEffect(m_pEffect, pImage, strWhy);
        m_pEffect->SetProgress(nullptr);
        if (!bDone)
            return nullptr; // cancelled: the run is over; a later showing starts again
    }
    ReportSlidePicture("pixsav", m_path, strWhy);
    return m_pStore->Add(m_nKey, std::move(pImage));
}

bool CSlide::GetKeptFit(CRect rcTarget, CRect* prcDest) const
{
    int nWidth = 0;
    int nHeight = 0;
    if (!m_pStore->GetSize(m_nKey, &nWidth, &nHeight))
        return false;
    *prcDest = FitRect(rcTarget, CRect(0, 0, nWidth, nHeight), FALSE);
    return true;
}

int CSlide::MeasureText(CDC* pDC, CRect rcArea) const
{
    CRect rcScratch = rcArea;
    pDC->DrawText(GetCaption(), &rcScratch, DT_CALCRECT);
    return rcScratch.bottom - rcScratch.top;
}

std::unique_ptr<CSlideJob> CSlide::MakeJob(CDC* pDC, CRect rcArea, bool bHalvedCopies)
{
    auto pJob = std::make_unique<CSlideJob>();
    pJob->bHalvedCopies = bHalvedCopies;
    pJob->strPath = m_path;
    pJob->pEffect = m_pEffect;
    pJob->rcArea = rcArea;
    pJob->nTextHeight = MeasureText(pDC, rcArea);
    if (m_pStore->Has(m_nKey)) {
        // The copy kept for this window's size, when there is one.
        const CSlideLayout layout = GetSlideLayout(rcArea, pJob->nTextHeight);
        CRect rcDest;
        if (layout.bPicture && GetKeptFit(layout.rcTarget, &rcDest)) {
            if (std::shared_ptr<CImage> pFitted = m_pStore->FetchFitted(m_nKey, rcDest.Width(), rcDest.Height())) {
                pJob->rcDest = rcDest;
                pJob->pFitted = std::move(pFitted);
                return pJob;
            }
        }
    }
    if (CImage* pKept = m_pStore->Fetch(m_nKey)) {
        m_pStore->Pin(m_nKey); // the job reads it: it stays in memory
        pJob->pProcessed = pKept;
        return pJob;
    }
    std::size_t nBytes = 0;
    if (m_pSources != nullptr && m_pSources->Holds(m_path)) {
        nBytes = m_pSources->Get(m_path).GetPixelArraySize();
        pJob->strSourceWhy = m_pSources->GetWhy();
        pJob->pSource = m_pSources->Take();
    } else {
        // The old file goes before the new one is read.
        if (m_pSources != nullptr)
            m_pSources->Release();
        nBytes = PeekSlidePictureBytes(m_path);
    }
    // The store makes room before the copy, not after it.
    m_pStore->MakeRoom(nBytes);
    pJob->pCache = m_pStore->GetCacheForJobs();
    return pJob;
}

void CSlide::DiscardJob(std::unique_ptr<CSlideJob> pJob)
{
    if (pJob == nullptr)
        return;
    if (pJob->pProcessed != nullptr)
        m_pStore->Unpin(m_nKey);
    if (m_pSources != nullptr && pJob->pSource != nullptr)
        m_pSources->Give(m_path, std::move(pJob->pSource), pJob->strSourceWhy);
}

std::unique_ptr<CSlideRun> CSlide::Begin(CDC* pDC, CRect rcArea, CTransition* pTransition, const CString& strPromoLine,
                                         BOOL bSound, std::unique_ptr<CSlideJob> pJob, bool bWaitForSound)
{
    CSlideShowing showing;
    showing.strCaption = GetCaption();
    showing.strPromoLine = strPromoLine;
    showing.rcArea = rcArea;
    showing.pTransition = pTransition;
    showing.bSound = bSound;
    const int nTextHeight = MeasureText(pDC, rcArea);
    const CSlideLayout layout = GetSlideLayout(rcArea, nTextHeight);
    showing.nLineHeight = layout.nLineHeight;
    showing.bPicture = layout.bPicture;

    bool bFitted = false;
    if (pJob != nullptr && pJob->bDone) {
        if (pJob->pMade != nullptr) {
            ReportSlidePicture("pixsav", m_path, pJob->strLoadWhy);
            ReportSlidePicture("pixsav", m_path, pJob->strWhy);
            if (pJob->bCached) {
                m_pStore->AddCached(m_nKey, std::move(pJob->pMade), pJob->blob);
            } else {
                if (!pJob->strCacheError.empty())
                    m_pStore->NoteCacheFailure(pJob->strCacheError);
                m_pStore->Add(m_nKey, std::move(pJob->pMade));
            }
        }
        if (pJob->rcArea == rcArea && pJob->nTextHeight == nTextHeight) {
            showing.rcDest = pJob->rcDest;
            showing.pFitted = std::move(pJob->pFitted);
            showing.halves = std::move(pJob->halves);
            bFitted = true;
        }
    }
    if (!m_pStore->Has(m_nKey)) {
        DiscardJob(std::move(pJob));
        if (Process(pDC) == nullptr)
            return nullptr; // the run ended while the picture was processed: nothing more to show
    }
    if (!bFitted && layout.bPicture) {
        // The picture at its size on the screen, made while the previous
        // slide still shows; drawing it 1:1 gives exactly the stretched
        // pixels. A copy kept for this size is the same.
        GetKeptFit(layout.rcTarget, &showing.rcDest);
        showing.pFitted = m_pStore->FetchFitted(m_nKey, showing.rcDest.Width(), showing.rcDest.Height());
        if (showing.pFitted == nullptr) {
            CImage* pProcessed = Process(pDC);
            if (pProcessed == nullptr) {
                DiscardJob(std::move(pJob));
                return nullptr;
            }
            if (showing.rcDest.Width() != pProcessed->GetWidth() || showing.rcDest.Height() != pProcessed->GetHeight())
                showing.pFitted = MakeStretchedCopy(pProcessed, showing.rcDest.Width(), showing.rcDest.Height());
        }
    }
    showing.pStore = m_pStore;
    if (showing.pFitted != nullptr) {
        // Only the copy stays in memory; the showing shares it.
        m_pStore->AddFitted(m_nKey, showing.pFitted);
    } else {
        // Drawn as it is (or not at all): the picture stays pinned.
        showing.pProcessed = Process(pDC);
        if (showing.pProcessed == nullptr) {
            DiscardJob(std::move(pJob));
            return nullptr;
        }
        m_pStore->Pin(m_nKey);
        showing.nKey = m_nKey;
    }
    DiscardJob(std::move(pJob)); // what the job pinned is unpinned after the showing's pins
    // The halved copies a transition draws from, when the job did not make
    // them: made here, before the sound, not in the first frame.
    CImage* pShown = showing.pFitted != nullptr ? showing.pFitted.get() : const_cast<CImage*>(showing.pProcessed);
    if (showing.halves.empty() && showing.bPicture && pTransition != nullptr && pTransition->UsesHalvedCopies() &&
        GetSaverSettings()->GetEnableTransitions() && pShown != nullptr &&
        pShown->GetWidth() == showing.rcDest.Width() && pShown->GetHeight() == showing.rcDest.Height())
        showing.halves = MakeHalvedCopies(pShown);
    auto pRun = std::make_unique<CSlideRun>(std::move(showing), bWaitForSound);
    return pRun;
}

void CSlide::Draw(CDC* pDC, CRect rcArea, CTransition* pTransition, const CString& strPromoLine, BOOL bSound,
                  CSlideDrawn* pDrawn)
{
    CSlideDrawn drawn;
    if (pDrawn == nullptr)
        pDrawn = &drawn;
    *pDrawn = CSlideDrawn();
    std::unique_ptr<CSlideRun> pRun = Begin(pDC, rcArea, pTransition, strPromoLine, bSound, nullptr, true);
    if (pRun == nullptr)
        return;
    for (BOOL bMore = pRun->Start(pDC); bMore; bMore = pRun->Step(pDC)) {
    }
    *pDrawn = pRun->GetDrawn();
}
