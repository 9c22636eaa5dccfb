// One playlist entry: a picture file paired with an effect. The first
// showing loads, converts and processes the picture; every showing plays the
// slide sound, blackens the area, writes the captions and brings the picture
// in through a transition or at once. The picture can be prepared ahead on
// another thread (MakeJob, then the job's end handed to Begin).
#pragma once

#include "effects/effect.h"
#include "image/image.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"
#include "show/decodedsource.h"
#include "show/picturestore.h"
#include "show/slidejob.h"
#include "show/sliderun.h"
#include "show/transition.h"

#include <memory>

class CSlide {
public:
    // The processed picture is kept in pStore and the file read through
    // pSources, when given; both outlive the slide. Without a store the
    // slide keeps its picture in a store of its own, without a budget.
    CSlide(const CString& path, CEffect* pEffect, CPictureStore* pStore = nullptr, CDecodedSource* pSources = nullptr);
    virtual ~CSlide();
    CSlide(const CSlide&) = delete;
    CSlide& operator=(const CSlide&) = delete;

    // The picture file, as the settings' image list gives it.
    const CString& GetPath() const { return m_path; }
    // The slide's effect (owned by the show), or null for the picture as it is.
    CEffect* GetEffect() const { return m_pEffect; }
    // The caption: the effect's name, or empty.
    CString GetCaption() const { return m_pEffect != nullptr ? m_pEffect->GetName() : CString(); }
    // The processed picture, made on first use and kept. The pointer is
    // valid until the store's next Fetch or Add (for ever in the slide's
    // own store).
    CImage* GetImage();
    // The slide's key in its store.
    int GetKey() const { return m_nKey; }
    // Whether the picture has been made (a later GetImage reads no file).
    bool IsProcessed() const;
    // bSound: the slide sound plays when the settings ask for it; a second
    // monitor's show stays silent. Draws nothing (and plays nothing) when
    // the run ends while the picture is processed: pDC's IsRunOver cancels
    // the effect.
    // pDrawn, when given, learns what was drawn.
    void Draw(CDC* pDC, CRect rcArea, CTransition* pTransition, const CString& strPromoLine, BOOL bSound = TRUE,
              CSlideDrawn* pDrawn = nullptr);

    // The preparation of this slide's picture for rcArea, with the caption
    // measured on pDC: what is needed is taken from the store and the
    // decoded source, and the room the picture will take is made first.
    // With bHalvedCopies (the tick's transition draws from them), the job
    // makes the halved copies of the fitted picture too.
    std::unique_ptr<CSlideJob> MakeJob(CDC* pDC, CRect rcArea, bool bHalvedCopies = false);
    // A job that will not be shown: what it borrowed goes back.
    void DiscardJob(std::unique_ptr<CSlideJob> pJob);
    // The showing, from the ended job when it fits the area as it is now
    // (otherwise, or without one, the picture is made or fitted here);
    // null when the run ended while the picture was made here.
    // bWaitForSound: the sound is played through first.
    std::unique_ptr<CSlideRun> Begin(CDC* pDC, CRect rcArea, CTransition* pTransition, const CString& strPromoLine,
                                     BOOL bSound, std::unique_ptr<CSlideJob> pJob, bool bWaitForSound);

private:
    // GetImage's work; with pWatchedDC, the effect stops once its run is
    // over, and null is returned (nothing kept).
    CImage* Process(CDC* pWatchedDC);
    int MeasureText(CDC* pDC, CRect rcArea) const;
    // Where the stored picture goes in rcTarget, from its size alone; FALSE
    // when nothing is stored yet.
    bool GetKeptFit(CRect rcTarget, CRect* prcDest) const;

    CString m_path;
    CEffect* m_pEffect;
    std::unique_ptr<CPictureStore> m_pOwnStore; // the store of a slide given none
    CPictureStore* m_pStore;                    // the given store, or m_pOwnStore
    int m_nKey;                                 // the slide's key in the store
    CDecodedSource* m_pSources;                 // the decoded file shared with the next slides, or null
};
