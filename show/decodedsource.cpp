// Loading a slide's picture: a picture that cannot be read stays the 16 x 16
// white default (with the reason) and is processed like any other.
#include "show/decodedsource.h"

#include "show/slidepicture.h"

std::unique_ptr<CImage> CDecodedSource::Load(const CString& path, CString& strWhy, int nFitWidth, int nFitHeight)
{
    return LoadSlidePicture(path.c_str(), strWhy, nullptr, nFitWidth, nFitHeight);
}

const CImage& CDecodedSource::Get(const CString& path)
{
    if (!Holds(path)) {
        m_pImage.reset(); // the old picture goes before the new one is read
        m_pImage = Load(path, m_strWhy, m_nFitWidth, m_nFitHeight);
        m_path = path;
    }
    return *m_pImage;
}

void CDecodedSource::Release()
{
    m_pImage.reset();
    m_path.clear();
    m_strWhy.clear();
}

std::unique_ptr<CImage> CDecodedSource::Take()
{
    std::unique_ptr<CImage> pImage = std::move(m_pImage);
    Release();
    return pImage;
}

void CDecodedSource::Give(const CString& path, std::unique_ptr<CImage> pImage, const CString& strWhy)
{
    m_pImage = std::move(pImage);
    m_path = m_pImage != nullptr ? path : CString();
    m_strWhy = m_pImage != nullptr ? strWhy : CString();
}
