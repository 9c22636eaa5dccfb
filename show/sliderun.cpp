// A showing's steps. The picture a transition draws from stays pinned in
// the store (or owned here) until the showing ends, whatever else the
// store takes in meanwhile.
#include "show/sliderun.h"

#include "platform/resources/resource.h"
#include "settings/settings.h"
#include "show/fitline.h"

// The showing is moved into the member first, so the body reads m_showing and never the emptied
// parameter.
CSlideRun::CSlideRun(CSlideShowing showing, bool bWaitForSound)
    : m_showing(std::move(showing)), m_pImage(nullptr), m_bWaitForSound(bWaitForSound), m_state(EState::Sound)
{
    // A fitted copy wins over the processed picture. The cast is needed because Draw and the
    // transitions take a non-const CImage.
    m_pImage = m_showing.pFitted ? m_showing.pFitted.get() : const_cast<CImage*>(m_showing.pProcessed);
    // Set before anything reaches the screen, so a showing stopped while its sound still plays
    // also reports itself as drawn.
    m_drawn.bDrawn = TRUE;
    m_drawn.pPicture = m_showing.pProcessed;
}

CSlideRun::~CSlideRun()
{
    m_pFrames.reset(); // before the picture it draws from
    if (m_showing.pStore != nullptr && m_showing.nKey >= 0)
        m_showing.pStore->Unpin(m_showing.nKey);
}

BOOL CSlideRun::Start(CDC* pDC)
{
    if (m_showing.bSound && GetSaverSettings()->GetEnableSound()) {
        if (m_bWaitForSound) {
            PlaySound(MAKEINTRESOURCE(kSlideSoundId), AfxGetResourceHandle(), SND_RESOURCE);
        } else {
            m_pSoundEnded = std::make_shared<std::atomic<bool>>(false);
            m_soundStart = std::chrono::steady_clock::now();
            PlaySoundThen(MAKEINTRESOURCE(kSlideSoundId), AfxGetResourceHandle(), SND_RESOURCE, m_pSoundEnded);
        }
        m_drawn.bSound = TRUE;
    }
    // With no sound, or one already played through, m_pSoundEnded is null and this first step
    // opens the slide at once.
    return Step(pDC);
}

BOOL CSlideRun::Step(CDC* pDC)
{
    switch (m_state) {
    case EState::Sound:
        if (m_pSoundEnded != nullptr && !m_pSoundEnded->load() &&
            std::chrono::steady_clock::now() - m_soundStart < kSoundWaitLimit)
            return TRUE; // the previous slide stays while the sound plays
        m_pSoundEnded.reset();
        return Open(pDC);
    case EState::Frames: return DrawFrame(pDC);
    case EState::Done: break;
    }
    return FALSE;
}

BOOL CSlideRun::Open(CDC* pDC)
{
    const CRect& rcArea = m_showing.rcArea;
    pDC->PatBlt(rcArea.left, rcArea.top, rcArea.Width(), rcArea.Height(), BLACKNESS);
    DrawCaptions(pDC);

    // Done is set ahead of the early returns; only the transition path below moves on to Frames,
    // so a later Step finds nothing left to do.
    m_state = EState::Done;
    if (!m_showing.bPicture)
        return FALSE;
    if (GetSaverSettings()->GetEnableTransitions() && m_showing.pTransition != nullptr) {
        // The halved copies are moved out, which is sound because Open runs once: the state never
        // returns to Sound.
        m_pFrames = m_showing.pTransition->BeginWithCopies(pDC, m_pImage, m_showing.rcDest,
                                                           std::move(m_showing.halves));
        m_drawn.bTransition = TRUE;
        m_state = EState::Frames;
        return DrawFrame(pDC);
    }
    m_pImage->Draw(pDC, m_showing.rcDest);
    return FALSE;
}

void CSlideRun::DrawCaptions(CDC* pDC)
{
    const CRect& rcArea = m_showing.rcArea;
    const int lh = m_showing.nLineHeight;
    const COLORREF crOldText = pDC->SetTextColor(RGB(255, 255, 255));
    const int nOldBkMode = pDC->SetBkMode(TRANSPARENT);
    // The caption takes the bottom line and the promotional line the second from the top: with a
    // height of 600 and a line height of 20, rows 580 to 600 and 20 to 40.
    CRect rcCaption(rcArea.left, rcArea.bottom - lh, rcArea.right, rcArea.bottom);
    DrawFittingLine(pDC, m_showing.strCaption, rcCaption);
    // The area always starts at (0, 0): the saver passes the whole client.
    if (!m_showing.strPromoLine.empty() && rcArea.Width() >= kPromoLineMinWidth) {
        CRect rcPromo(0, lh, rcArea.right, 2 * lh);
        m_drawn.bPromoLine = DrawFittingLine(pDC, m_showing.strPromoLine, rcPromo);
    }
    pDC->SetTextColor(crOldText);
    pDC->SetBkMode(nOldBkMode);
}

void CSlideRun::Repaint(CDC* pDC)
{
    if (m_state != EState::Frames)
        return;
    DrawCaptions(pDC);
    m_pFrames.reset();
    m_pImage->Draw(pDC, m_showing.rcDest);
    // The frames are gone, so the state must leave Frames too, or the next Step would call
    // DrawFrame through a null pointer.
    m_state = EState::Done;
}

BOOL CSlideRun::DrawFrame(CDC* pDC)
{
    // The final frame is drawn even when the run is over, so a transition that got that far leaves
    // the picture in place. FALSE from the frames means the last one has just been drawn: a slide
    // 100 wide moving 30 a frame gives four TRUE frames, then the final one.
    if ((!m_pFrames->IsFinalNext() && pDC->IsRunOver()) || !m_pFrames->DrawFrame(pDC)) {
        m_state = EState::Done;
        m_pFrames.reset();
        return FALSE;
    }
    return TRUE;
}
