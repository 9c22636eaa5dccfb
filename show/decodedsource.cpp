// Loading a slide's picture: a picture that cannot be read stays the 16 x 16
// white default and is processed like any other.
#include "show/decodedsource.h"

std::unique_ptr<CImage> CDecodedSource::Load(const CString& path)
{
    auto pImage = std::make_unique<CImage>();
    pImage->Load(path.c_str());
    if (pImage->GetBitCount() != 24) {
        auto pConverted = std::make_unique<CImage>();
        pConverted->Create(pImage->GetWidth(), pImage->GetHeight(), 255);
        {
            CImageDC dc(pConverted.get());
            pImage->Draw(&dc, 0, 0);
        }
        pImage = std::move(pConverted);
    }
    return pImage;
}

const CImage& CDecodedSource::Get(const CString& path)
{
    if (!Holds(path)) {
        m_pImage.reset(); // the old picture goes before the new one is read
        m_pImage = Load(path);
        m_path = path;
    }
    return *m_pImage;
}

void CDecodedSource::Release()
{
    m_pImage.reset();
    m_path.clear();
}
