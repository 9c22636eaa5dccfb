// Loading and processing a slide's picture so that no file and no shortage
// of memory can stop the show: refusals and failures become the default
// picture and a reason.
#include "show/slidepicture.h"

#include "photo/photodecoder.h"
#include "photo/photopicture.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <set>

namespace {

CString DescribeReadError(const CImage& image)
{
    switch (image.GetReadError()) {
    case CImage::EReadError::None: return CString();
    case CImage::EReadError::NotBmp: return "not a BMP file";
    case CImage::EReadError::Unsupported: return "a BMP header, depth or coding the saver cannot read";
    case CImage::EReadError::TooLarge:
        return "too large for a slide (at most " + std::to_string(kSlideMaxPixels) + " pixels)";
    case CImage::EReadError::ShortHeader: return "cut short before its pixels";
    case CImage::EReadError::Truncated: return "cut short; showing the rows read";
    case CImage::EReadError::NoMemory: return "not enough memory to read it";
    case CImage::EReadError::System: return CFile::DescribeError(image.GetReadErrno());
    }
    return "unreadable";
}

// SetSlidePhotoFit's box, packed as width << 32 | height; -1 when unset.
std::atomic<long long> g_nFitOverride{-1};

// The default picture in place of one that could not be made.
std::unique_ptr<CImage> DefaultPicture()
{
    return std::make_unique<CImage>();
}

} // namespace

std::unique_ptr<CImage> LoadSlidePicture(LPCTSTR lpszPath, CString& strWhy, BOOL* pbPartial, int nFitWidth,
                                         int nFitHeight)
{
    strWhy.clear();
    if (pbPartial != nullptr)
        *pbPartial = FALSE;
    try {
        auto pImage = std::make_unique<CImage>();
        pImage->Load(lpszPath, kSlideMaxPixels);
        const CImage::EReadError eSeed = pImage->GetReadError();
        if (eSeed == CImage::EReadError::Unsupported) {
            // Only a 108- or 124-byte header gets a second reading.
            auto pExtended = std::make_unique<CImage>();
            CFile file;
            if (file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
                pExtended->ReadExtended(file, kSlideMaxPixels);
                file.Close();
                const CImage::EReadError eExtended = pExtended->GetReadError();
                if (eExtended != CImage::EReadError::Unsupported && eExtended != CImage::EReadError::NotBmp)
                    pImage = std::move(pExtended);
            }
        } else if (eSeed == CImage::EReadError::NotBmp) {
            CPhotoFit fit;
            fit.m_nWidth = nFitWidth;
            fit.m_nHeight = nFitHeight;
            if (const long long nOverride = g_nFitOverride.load(); nOverride >= 0) {
                fit.m_nWidth = static_cast<int>(nOverride >> 32);
                fit.m_nHeight = static_cast<int>(nOverride & 0xFFFFFFFF);
            }
            fit.m_nMaxPixels = kSlideMaxPixels;
            CPhotoPixels pixels;
            const CPhotoOutcome outcome = DecodePhotoFile(lpszPath, fit, pixels);
            if (outcome.m_result == EPhotoResult::Ok) {
                std::unique_ptr<CImage> pPhoto = MakePhotoPicture(pixels);
                if (pPhoto == nullptr) {
                    strWhy = "not enough memory for the photo";
                    return DefaultPicture();
                }
                return pPhoto;
            }
            // A .bmp that is no photo either keeps the bitmap reader's word.
            if (outcome.m_result != EPhotoResult::NotPhoto || GetFormatByName(lpszPath) != EPhotoFormat::Bmp) {
                strWhy = outcome.m_strError;
                return DefaultPicture();
            }
        }
        strWhy = DescribeReadError(*pImage);
        const BOOL bPartial = pImage->GetReadError() == CImage::EReadError::Truncated;
        // A refused or failed read leaves the default; a short one the rows
        // it read, in the file's depth.
        if (!pImage->ConvertTo24Bits()) {
            strWhy = "not enough memory to convert it to 24 bits";
            return DefaultPicture();
        }
        if (pbPartial != nullptr)
            *pbPartial = bPartial;
        return pImage;
    } catch (const std::bad_alloc&) {
        strWhy = "not enough memory to load it";
        return DefaultPicture();
    }
}

void SetSlidePhotoFit(int nWidth, int nHeight)
{
    g_nFitOverride.store((static_cast<long long>(nWidth) << 32) | static_cast<unsigned>(nHeight));
}

BOOL ApplySlideEffect(CEffect* pEffect, std::unique_ptr<CImage>& pImage, CString& strWhy, const CEffectRun* pRun)
{
    if (pEffect == nullptr)
        return TRUE;
    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    BOOL bDone = TRUE;
    try {
        bDone = pRun != nullptr ? pEffect->Apply(pImage.get(), nullptr, *pRun) : pEffect->Apply(pImage.get(), nullptr);
    } catch (const std::bad_alloc&) {
        bDone = TRUE;
        pImage.reset();
    }
    // An effect that could not make its work pictures gives up on the
    // picture rather than drawing a wrong-sized one.
    if (pImage == nullptr || pImage->GetWidth() != nWidth || pImage->GetHeight() != nHeight) {
        strWhy = "not enough memory for " + pEffect->GetName();
        pImage = DefaultPicture();
    }
    return bDone;
}

void ReportSlidePicture(const char* pszProgram, const CString& strPath, const CString& strWhy)
{
    static std::set<CString> reported;
    if (strWhy.empty() || !reported.insert(strPath).second)
        return;
    std::fprintf(stderr, "%s: %s: %s\n", pszProgram, strPath.c_str(), strWhy.c_str());
}
