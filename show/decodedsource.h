// The decoded picture file of the slides being made: a photo's slides come
// one after another, so its file is read and converted to 24 bits once for
// all of them, and each slide's effect works on a copy.
#pragma once

#include "image/image.h"
#include "platform/types/wintypes.h"

#include <memory>

class CDecodedSource {
public:
    // The picture file as a slide loads it: read, and converted to 24 bits
    // when stored otherwise; a file that cannot be read gives the 16 x 16
    // white default, and GetWhy says why. Kept until another path is asked
    // for or Release.
    const CImage& Get(const CString& path);
    // The box photos are fitted within from now on (the show's whole
    // window); 0 x 0, the default, keeps a photo's own size.
    void SetFitBox(int nWidth, int nHeight)
    {
        m_nFitWidth = nWidth;
        m_nFitHeight = nHeight;
    }
    const CString& GetWhy() const { return m_strWhy; }
    void Release();
    // The decoded picture handed to a preparation elsewhere (null when none
    // is held), and handed back; in between the source holds nothing.
    std::unique_ptr<CImage> Take();
    void Give(const CString& path, std::unique_ptr<CImage> pImage, const CString& strWhy);
    bool Holds(const CString& path) const { return m_pImage != nullptr && m_path == path; }

    // The loading rule itself (LoadSlidePicture), without keeping anything.
    static std::unique_ptr<CImage> Load(const CString& path, CString& strWhy, int nFitWidth = 0, int nFitHeight = 0);

private:
    int m_nFitWidth = 0;
    int m_nFitHeight = 0;
    CString m_path;
    std::unique_ptr<CImage> m_pImage;
    CString m_strWhy;
};
