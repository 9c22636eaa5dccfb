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

CSlideShow::~CSlideShow() = default;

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
    m_slides.Reset(GetSaverSettings()->GetImageList(), m_effects, m_pStore.get(), &m_sources);
}

void CSlideShow::ShowNext(CDC* pDC, CRect rcArea)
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
        return;
    }
    const int k = m_nTick;
    const int nSlide = (k + m_options.nFirstSlide % n) % n;
    CSlide* pSlide = m_slides[nSlide].get();
    CTransition* pTransition = m_transitions[k % m_transitions.size()].get();
    CString strPromoLine;
    if (!m_bCompanionInstalled)
        strPromoLine = m_promoLines[k % m_promoLines.size()];
    CSlideDrawn drawn;
    // Photos are fitted within the whole window, as pixsav-import fitted them.
    m_sources.SetFitBox(rcArea.Width(), rcArea.Height());
    pSlide->Draw(pDC, rcArea, pTransition, strPromoLine, m_options.bSound, &drawn);
    // The decoded file stays only while the next slide still needs it.
    const CSlide* pNext = m_slides[(k + 1 + m_options.nFirstSlide % n) % n].get();
    if (pNext->IsProcessed() || !m_sources.Holds(pNext->GetPath()))
        m_sources.Release();
    m_nTick = k + 1;
    if (m_options.pObserver != nullptr) {
        CShowTick tick;
        tick.nTick = k;
        if (drawn.bDrawn) {
            tick.nSlide = nSlide;
            tick.strCaption = pSlide->GetEffect() != nullptr ? pSlide->GetEffect()->GetName() : CString();
            tick.nTransition = drawn.bTransition ? static_cast<int>(k % m_transitions.size()) : -1;
            tick.strPromoLine = drawn.bPromoLine ? strPromoLine : CString();
            tick.bSound = drawn.bSound;
            tick.pPicture = drawn.pPicture;
        }
        m_options.pObserver->OnTick(tick);
    }
}
