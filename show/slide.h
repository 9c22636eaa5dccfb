// One playlist entry: a picture file paired with an effect. The first
// showing loads, converts and processes the picture; every showing plays the
// slide sound, blackens the area, writes the captions and brings the picture
// in through a transition or at once.
#pragma once

#include "effects/effect.h"
#include "image/image.h"
#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"
#include "show/transition.h"

class CSlide {
public:
    CSlide(const CString& path, CEffect* pEffect);
    virtual ~CSlide();
    CSlide(const CSlide&) = delete;
    CSlide& operator=(const CSlide&) = delete;

    // The processed picture, made on first use and kept.
    CImage* GetImage();
    void Draw(CDC* pDC, CRect rcArea, CTransition* pTransition, const CString& strPromoLine);

    CString m_path;    // picture file, as the settings' image list gives it
    CImage* m_pImage;  // processed picture, owned; null until first drawn
    CEffect* m_pEffect; // owned by the show
};

// The "WAVE" resource every slide plays before it blackens the screen.
constexpr UINT kSlideSoundId = 132;
// The smallest area that shows a promotional line.
constexpr int kPromoLineMinWidth = 320;
