// A slide's drawing: the expensive work first, so the previous slide stays
// on the screen while this one is prepared and while its sound plays.
#include "show/slide.h"

#include "platform/audio/mmsystem.h"
#include "settings/settings.h"
#include "show/fitline.h"
#include "show/fitrect.h"
#include "show/slidepicture.h"
#include "show/transitionpicture.h"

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

void CSlide::Draw(CDC* pDC, CRect rcArea, CTransition* pTransition, const CString& strPromoLine, BOOL bSound,
                  CSlideDrawn* pDrawn)
{
    CSlideDrawn drawn;
    if (pDrawn == nullptr)
        pDrawn = &drawn;
    *pDrawn = CSlideDrawn();
    CImage* pImage = Process(pDC);
    if (pImage == nullptr)
        return; // the run ended while the picture was processed: nothing more to show
    const CImage* pProcessed = pImage;
    CSaverSettings* pSettings = GetSaverSettings();

    const int nWidth = rcArea.right - rcArea.left;
    const int nHeight = rcArea.bottom - rcArea.top;
    const CString strCaption = m_pEffect != nullptr ? m_pEffect->GetName() : CString();
    CRect rcScratch = rcArea;
    pDC->DrawText(strCaption, &rcScratch, DT_CALCRECT);
    const int nTextHeight = rcScratch.bottom - rcScratch.top;
    const int lh = static_cast<int>(nTextHeight * 1.2);
    // Two line heights stay free at the top (an empty band, then the
    // promotional line's) and one at the bottom (the caption).
    const CRect rcTarget(rcArea.left, rcArea.top + 2 * lh, rcArea.right, rcArea.bottom - lh);
    // Too small a window leaves no room for the picture: captions only.
    const bool bPicture = rcTarget.Width() > 0 && rcTarget.Height() > 0;
    CRect rcDest;
    // The picture at its size on the screen, made while the previous slide
    // still shows; drawing it 1:1 gives exactly the stretched pixels.
    std::unique_ptr<CImage> pFitted;
    if (bPicture) {
        rcDest = FitRect(rcTarget, CRect(0, 0, pImage->GetWidth(), pImage->GetHeight()), FALSE);
        if (rcDest.Width() != pImage->GetWidth() || rcDest.Height() != pImage->GetHeight())
            pFitted = MakeStretchedCopy(pImage, rcDest.Width(), rcDest.Height());
        if (pFitted)
            pImage = pFitted.get();
    }

    pDrawn->bDrawn = TRUE;
    pDrawn->pPicture = pProcessed;
    if (bSound && pSettings->GetEnableSound()) {
        PlaySound(MAKEINTRESOURCE(kSlideSoundId), AfxGetResourceHandle(), SND_RESOURCE);
        pDrawn->bSound = TRUE;
    }

    pDC->PatBlt(rcArea.left, rcArea.top, nWidth, nHeight, BLACKNESS);

    const COLORREF crOldText = pDC->SetTextColor(RGB(255, 255, 255));
    const int nOldBkMode = pDC->SetBkMode(TRANSPARENT);

    CRect rcCaption(rcArea.left, rcArea.bottom - lh, rcArea.right, rcArea.bottom);
    DrawFittingLine(pDC, strCaption, rcCaption);
    // The area always starts at (0, 0): the saver passes the whole client.
    if (!strPromoLine.empty() && nWidth >= kPromoLineMinWidth) {
        CRect rcPromo(0, lh, rcArea.right, 2 * lh);
        pDrawn->bPromoLine = DrawFittingLine(pDC, strPromoLine, rcPromo);
    }

    if (bPicture) {
        if (pSettings->GetEnableTransitions() && pTransition != nullptr) {
            pTransition->Draw(pDC, pImage, rcDest);
            pDrawn->bTransition = TRUE;
        } else
            pImage->Draw(pDC, rcDest);
    }

    pDC->SetTextColor(crOldText);
    pDC->SetBkMode(nOldBkMode);
}
