// The show's catalogue, playlist and choice of the next slide: slide, transition
// and promotional line each advance with the tick, independently.
#include "show/slideshow.h"

#include "effects/catalogue.h"
#include "photo/picturesfolder.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "show/horzclose.h"
#include "show/slidetransition.h"
#include "show/vertclose.h"
#include "show/zoom.h"

#include <algorithm>
#include <memory>

#ifndef PIXSAV_WEB_ADDRESS
#error "PIXSAV_WEB_ADDRESS: the web address of the fourth promotional line comes from the build"
#endif

namespace {

std::vector<std::unique_ptr<CTransition>> CreateShowTransitions()
{
    // ShowNext picks by index and reports that index to the observer, so inserting or reordering
    // entries changes both the sequence and the numbers reported: 0 is the horizontal close, 4 the
    // zoom.
    std::vector<std::unique_ptr<CTransition>> transitions;
    transitions.push_back(std::make_unique<CHorzCloseTransition>(2));
    transitions.push_back(std::make_unique<CVertCloseTransition>(2));
    transitions.push_back(std::make_unique<CSlideTransition>(1, 5));
    transitions.push_back(std::make_unique<CSlideTransition>(-1, 5));
    transitions.push_back(std::make_unique<CZoomTransition>(4));
    return transitions;
}

} // namespace

CSlideShow::CSlideShow(const CShowOptions& options)
    : CSlideShow(CreateEffectCatalogue(), CreateShowTransitions(), options)
{
}

// Takes ownership of both lists. At least one transition is needed, because ShowNext takes the
// tick modulo their number. The playlist stays empty until Initialize fills it.
CSlideShow::CSlideShow(std::vector<std::unique_ptr<CEffect>> effects,
                       std::vector<std::unique_ptr<CTransition>> transitions, const CShowOptions& options)
    : m_options(options), m_effects(std::move(effects)), m_transitions(std::move(transitions)),
      m_bCompanionInstalled(FALSE), m_nTick(0)
{
    m_promoLines.push_back("Now anyone can create thousands of photo effects just like the professionals...");
    m_promoLines.push_back("with Pixwell.");
    m_promoLines.push_back("Call Corvale Software at (800) 555-0142 to order...");
    m_promoLines.push_back(CString("or order online at ") + PIXSAV_WEB_ADDRESS);
}

CSlideShow::~CSlideShow()
{
    // The job reads the show's slides and effects: it ends first.
    CancelPreparation();
}

void CSlideShow::Initialize()
{
    // Any failure to read counts as not installed.
    m_bCompanionInstalled =
        !RegReadString(HKEY_LOCAL_MACHINE, "Software\\Corvale Software\\PixStudio", "InstallDir").empty();

    // Copies an earlier import made stay on disk while this show may list them.
    HoldPicturesFolderWhileShowing();
    const std::string strCacheFolder = CPictureCacheFile::GetDefaultFolder();
    CPictureCacheFile::Sweep(strCacheFolder);
    m_pStore = std::make_unique<CPictureStore>(CPictureStore::GetDefaultBudget() / std::max(1, m_options.nBudgetShare),
                                               strCacheFolder);

    // The settings' list itself, shared: a long list is not copied.
    const std::shared_ptr<const CStringArray> pPictures = GetSaverSettings()->GetImageList();
    const int nPictures = static_cast<int>(pPictures->size());
    m_slides.Reset(pPictures, m_effects, m_pStore.get(), &m_sources);
    // Monitors start on pictures spread over the list, when there are
    // enough of them; otherwise each on its own slide.
    const int m = m_options.nWindow;
    const int nWindows = m_options.nWindowCount;
    m_nFirstSlide = m_options.nFirstSlide;
    if (nWindows > 1 && nPictures >= nWindows && m >= 0 && m < nWindows)
        m_nFirstSlide = static_cast<int>(m_effects.size()) *
                        static_cast<int>(static_cast<long long>(m) * nPictures / nWindows);
}

int CSlideShow::GetSlideOfTick(int k) const
{
    const int n = static_cast<int>(m_slides.size());
    return (k + m_nFirstSlide % n) % n;
}

void CSlideShow::ShowNext(CDC* pDC, CRect rcArea)
{
    if (Begin(pDC, rcArea, true))
        while (StepNext(pDC)) {
        }
}

BOOL CSlideShow::BeginNext(CDC* pDC, CRect rcArea)
{
    return Begin(pDC, rcArea, false);
}

void CSlideShow::PrepareNext(CDC* pDC, CRect rcArea)
{
    if (m_pWorker == nullptr || m_slides.empty() || m_pNext != nullptr)
        return;
    const int nTick = m_nTick + (m_pRun != nullptr ? 1 : 0);
    m_nNextSlide = GetSlideOfTick(nTick);
    const CTransition* pTransition = m_transitions[static_cast<std::size_t>(nTick) % m_transitions.size()].get();
    const bool bHalvedCopies = GetSaverSettings()->GetEnableTransitions() && pTransition->UsesHalvedCopies();
    m_pNext = m_pWorker->Submit(m_slides[static_cast<std::size_t>(m_nNextSlide)]->MakeJob(pDC, rcArea, bHalvedCopies));
}

bool CSlideShow::IsNextPrepared() const
{
    return m_pNext == nullptr || m_pNext->IsEnded();
}

BOOL CSlideShow::WaitForNext(CDC* pDC)
{
    // Short waits: input ends the run within a few of them.
    constexpr int kWaitMillis = 10;
    while (m_pNext != nullptr && !m_pWorker->Wait(*m_pNext, kWaitMillis)) {
        if (pDC->IsRunOver()) {
            CancelPreparation();
            return FALSE;
        }
    }
    return TRUE;
}

void CSlideShow::CancelPreparation()
{
    if (m_pNext == nullptr)
        return;
    m_pWorker->Cancel(*m_pNext);
    m_slides[static_cast<std::size_t>(m_nNextSlide)]->DiscardJob(m_pNext->TakeJob());
    m_pNext.reset();
}

BOOL CSlideShow::Begin(CDC* pDC, CRect rcArea, bool bWaitForSound)
{
    const int n = static_cast<int>(m_slides.size());
    if (n == 0) {
        // Without DT_SINGLELINE, DT_VCENTER does nothing: the wrapped lines
        // start at the top of the area. The area is blackened first, so the
        // antialiased text is not blended over its own copy of the last tick.
        pDC->PatBlt(rcArea.left, rcArea.top, rcArea.Width(), rcArea.Height(), BLACKNESS);
        const COLORREF crOldText = pDC->SetTextColor(RGB(255, 255, 255));
        const int nOldBkMode = pDC->SetBkMode(TRANSPARENT);
        pDC->DrawText(kNoImagesText, &rcArea, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        pDC->SetTextColor(crOldText);
        pDC->SetBkMode(nOldBkMode);
        if (m_options.pObserver != nullptr) {
            CShowTick tick;
            tick.nTick = m_nTick;
            m_options.pObserver->OnTick(tick);
        }
        return FALSE;
    }
    const int k = m_nTick;
    const int nSlide = GetSlideOfTick(k);
    CSlide* pSlide = m_slides[static_cast<std::size_t>(nSlide)].get();
    CTransition* pTransition = m_transitions[k % m_transitions.size()].get();
    m_strRunPromoLine.clear();
    if (!m_bCompanionInstalled)
        m_strRunPromoLine = m_promoLines[k % m_promoLines.size()];
    std::unique_ptr<CSlideJob> pJob;
    if (m_pNext != nullptr) {
        m_pWorker->Wait(*m_pNext);
        pJob = m_pNext->TakeJob();
        m_pNext.reset();
        if (m_nNextSlide != nSlide) {
            m_slides[static_cast<std::size_t>(m_nNextSlide)]->DiscardJob(std::move(pJob));
            pJob.reset();
        }
    }
    m_nRunSlide = nSlide;
    // Photos read here are fitted within the whole window, as pixsav-import fitted them.
    m_sources.SetFitBox(rcArea.Width(), rcArea.Height());
    m_pRun = pSlide->Begin(pDC, rcArea, pTransition, m_strRunPromoLine, m_options.bSound, std::move(pJob),
                           bWaitForSound);
    // The next slide is prepared while this one is on the screen.
    PrepareNext(pDC, rcArea);
    if (m_pRun != nullptr && m_pRun->Start(pDC))
        return TRUE;
    EndTick();
    return FALSE;
}

BOOL CSlideShow::StepNext(CDC* pDC)
{
    if (m_pRun == nullptr)
        return FALSE;
    if (m_pRun->Step(pDC))
        return TRUE;
    EndTick();
    return FALSE;
}

void CSlideShow::EndTick()
{
    const int k = m_nTick;
    CSlideDrawn drawn;
    if (m_pRun != nullptr)
        drawn = m_pRun->GetDrawn();
    // The decoded file stays only while the next slide still needs it.
    const CSlide* pNext = m_slides[static_cast<std::size_t>(GetSlideOfTick(k + 1))].get();
    if (m_pNext == nullptr && (pNext->IsProcessed() || !m_sources.Holds(pNext->GetPath())))
        m_sources.Release();
    m_nTick = k + 1;
    if (m_options.pObserver != nullptr) {
        CShowTick tick;
        tick.nTick = k;
        if (drawn.bDrawn) {
            const CSlide* pSlide = m_slides[static_cast<std::size_t>(m_nRunSlide)].get();
            tick.nSlide = m_nRunSlide;
            tick.strCaption = pSlide->GetCaption();
            tick.nTransition = drawn.bTransition ? static_cast<int>(k % m_transitions.size()) : -1;
            tick.strPromoLine = drawn.bPromoLine ? m_strRunPromoLine : CString();
            tick.bSound = drawn.bSound;
            tick.pPicture = drawn.pPicture;
            if (tick.pPicture == nullptr && m_options.pObserver->WantsPicture())
                tick.pPicture = m_slides[static_cast<std::size_t>(m_nRunSlide)]->GetImage();
        }
        m_options.pObserver->OnTick(tick);
        if (drawn.bDrawn && drawn.pPicture == nullptr)
            m_pStore->Settle(m_slides[static_cast<std::size_t>(m_nRunSlide)]->GetKey());
    }
    m_pRun.reset(); // the picture is unpinned after the observer has seen it
}
