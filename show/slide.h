// One playlist entry: a picture file paired with an effect. The first
// showing loads, converts and processes the picture; every showing plays the
// slide sound, blackens the area, writes the captions and brings the picture
// in through a transition or at once.
#pragma once

#include "effects/effect.h"
#include "image/image.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"
#include "show/decodedsource.h"
#include "show/picturestore.h"
#include "show/transition.h"

// What one drawing of a slide put on the screen.
struct CSlideDrawn {
    BOOL bDrawn = FALSE;      // FALSE: the run ended while the picture was processed
    BOOL bPromoLine = FALSE;  // the promotional line was drawn
    BOOL bTransition = FALSE; // the picture came through the transition
    BOOL bSound = FALSE;      // the slide sound was played
};

class CSlide {
public:
    CSlide(const CString& path, CEffect* pEffect);
    virtual ~CSlide();
    CSlide(const CSlide&) = delete;
    CSlide& operator=(const CSlide&) = delete;

    // The processed picture is kept by the store from then on (it stays in
    // the slide without one), and the file is read through the shared
    // decoded source when given. Both outlive the slide.
    void AttachStore(CPictureStore* pStore, CDecodedSource* pSources);
    // The processed picture, made on first use and kept. With a store the
    // pointer is valid until the store's next Fetch or Add.
    CImage* GetImage();
    // Whether the picture has been made (a later GetImage reads no file).
    bool IsProcessed() const;
    // bSound: the slide sound plays when the settings ask for it; a second
    // monitor's show stays silent. Draws nothing (and plays nothing) when
    // the run ends while the picture is processed: pDC's IsRunOver cancels
    // the effect.
    // pDrawn, when given, learns what was drawn.
    void Draw(CDC* pDC, CRect rcArea, CTransition* pTransition, const CString& strPromoLine, BOOL bSound = TRUE,
              CSlideDrawn* pDrawn = nullptr);

    CString m_path;    // picture file, as the settings' image list gives it
    CImage* m_pImage;  // processed picture, owned; null until first drawn or when in the store
    CEffect* m_pEffect; // owned by the show
    CPictureStore* m_pStore; // where the processed picture is kept, or null
    int m_nKey;               // the slide's key in the store
    CDecodedSource* m_pSources; // the decoded file shared with the next slides, or null

private:
    // GetImage's work; with pWatchedDC, the effect stops once its run is
    // over, and null is returned (nothing kept).
    CImage* Process(CDC* pWatchedDC);
};

// The "WAVE" resource every slide plays before it blackens the screen.
constexpr UINT kSlideSoundId = 132;
// The smallest area that shows a promotional line.
constexpr int kPromoLineMinWidth = 320;
