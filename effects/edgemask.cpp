// Edge mask: mask coordinates u = (x / W) x MW, v = (y / H) x MH in single
// precision; the value a is interpolated from the four mask bytes around
// (u, v) with 8-bit weights, then each channel moves from the edge colour
// toward the pixel by a / 256 (255 keeps the pixel exactly).
#include "effects/edgemask.h"

#include "effects/walker.h"
#include "platform/resources/resource.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::uint32_t ReadU32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Where picture coordinate n of nCount falls on a mask of nMaskCount.
struct CMaskSample {
    int n0;     // lower mask index
    int n1;     // upper mask index, at most nMaskCount - 1
    int nWeight; // 0..255 toward n1
};

CMaskSample SampleAt(int n, float fCount, int nMaskCount)
{
    const float f = (static_cast<float>(n) / fCount) * static_cast<float>(nMaskCount);
    CMaskSample sample;
    sample.n0 = static_cast<int>(f);
    const float fCeil = std::ceil(f);
    sample.n1 = fCeil > static_cast<float>(nMaskCount - 1) ? nMaskCount - 1 : static_cast<int>(fCeil);
    sample.nWeight = static_cast<int>((f - static_cast<float>(sample.n0)) * 255.0);
    // Rounding can never carry these outside the mask for sane sizes; keep
    // the walk inside it whatever the sizes.
    if (sample.n0 > nMaskCount - 1)
        sample.n0 = nMaskCount - 1;
    if (sample.nWeight < 0)
        sample.nWeight = 0;
    if (sample.nWeight > 255)
        sample.nWeight = 255;
    return sample;
}

} // namespace

CEdgeMaskEffect::CEdgeMaskEffect()
    : CEffect(""), m_edgeColor(0xFFFFFF), m_nMaskWidth(0), m_nMaskHeight(0), m_pMask(nullptr),
      m_bMaskLoaded(FALSE), m_nMaskId(0)
{
}

CEdgeMaskEffect::~CEdgeMaskEffect()
{
    delete[] m_pMask;
}

BOOL CEdgeMaskEffect::SetMaskResource(WORD nId)
{
    m_nMaskId = nId;
    const BYTE* pData = nullptr;
    std::size_t nSize = 0;
    if (!FindResourceData(nId, RT_EDGE, &pData, &nSize))
        return FALSE;
    BYTE header[kEdgeHeaderSize] = {};
    std::memcpy(header, pData, nSize < kEdgeHeaderSize ? nSize : kEdgeHeaderSize);
    const char* pszName = reinterpret_cast<const char*>(header + 16);
    m_strMaskName.assign(pszName, strnlen(pszName, kEdgeNameSize));
    return TRUE;
}

// Refused: fewer than 80 bytes, a size other than 80 + N, an odd N, a width
// or height below 1, a mask larger than the run data can describe, or runs
// that add up to more than width x height. Bytes no run reaches stay 0.
BYTE* CEdgeMaskEffect::DecodeMask(const BYTE* pData, std::size_t nSize, int* pnWidth, int* pnHeight)
{
    if (pData == nullptr || nSize < kEdgeHeaderSize)
        return nullptr;
    const std::uint64_t nRunBytes = ReadU32(pData + 4);
    const std::int32_t nWidth = static_cast<std::int32_t>(ReadU32(pData + 8));
    const std::int32_t nHeight = static_cast<std::int32_t>(ReadU32(pData + 12));
    if (static_cast<std::uint64_t>(nSize) != nRunBytes + kEdgeHeaderSize || nRunBytes % 2 != 0)
        return nullptr;
    if (nWidth < 1 || nHeight < 1)
        return nullptr;
    const std::uint64_t nTotal = static_cast<std::uint64_t>(nWidth) * static_cast<std::uint64_t>(nHeight);
    if (nTotal > 255 * (nRunBytes / 2))
        return nullptr;

    BYTE* pMask = new (std::nothrow) BYTE[nTotal]();
    if (pMask == nullptr)
        return nullptr;
    const BYTE* pRun = pData + kEdgeHeaderSize;
    std::uint64_t i = 0;
    for (std::uint64_t nOffset = 0; nOffset < nRunBytes; nOffset += 2) {
        const BYTE nValue = pRun[nOffset];
        const BYTE nCount = pRun[nOffset + 1];
        if (nCount > nTotal - i) {
            delete[] pMask;
            return nullptr;
        }
        std::memset(pMask + i, nValue, nCount);
        i += nCount;
    }
    *pnWidth = nWidth;
    *pnHeight = nHeight;
    return pMask;
}

BOOL CEdgeMaskEffect::LoadMask()
{
    FreeMask();
    if (m_nMaskId == 0)
        return FALSE;
    const BYTE* pData = nullptr;
    std::size_t nSize = 0;
    if (!FindResourceData(m_nMaskId, RT_EDGE, &pData, &nSize))
        return FALSE;
    int nWidth = 0;
    int nHeight = 0;
    BYTE* pMask = DecodeMask(pData, nSize, &nWidth, &nHeight);
    if (pMask == nullptr)
        return FALSE;
    m_pMask = pMask;
    m_nMaskWidth = nWidth;
    m_nMaskHeight = nHeight;
    m_bMaskLoaded = TRUE;
    return TRUE;
}

void CEdgeMaskEffect::FreeMask()
{
    m_nMaskWidth = 0;
    m_nMaskHeight = 0;
    delete[] m_pMask;
    m_pMask = nullptr;
    m_bMaskLoaded = FALSE;
}

BYTE CEdgeMaskEffect::GetMaskValue(int x, int y) const
{
    if (m_pMask == nullptr || x < 0 || y < 0 || x >= m_nMaskWidth || y >= m_nMaskHeight)
        return 0;
    return m_pMask[static_cast<std::ptrdiff_t>(y) * m_nMaskWidth + x];
}

BOOL CEdgeMaskEffect::Apply(CImage* pImage, CImage* pExtra)
{
    if (!m_bMaskLoaded)
        LoadMask();
    if (!m_bMaskLoaded)
        return TRUE; // nothing to stretch: the picture stays as it is

    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (pExtra != nullptr)
        pExtra->Create(nWidth, nHeight, 0);
    const bool bExtra = pExtra != nullptr && pExtra->GetBits() != nullptr;

    // u depends only on the column: one sample per column, computed as the
    // per-pixel arithmetic would.
    const float fWidth = static_cast<float>(nWidth);
    const float fHeight = static_cast<float>(nHeight);
    std::vector<CMaskSample> columns(nWidth > 0 ? nWidth : 0);
    for (int x = 0; x < nWidth; ++x)
        columns[x] = SampleAt(x, fWidth, m_nMaskWidth);

    const int nEdgeBlue = GetBValue(m_edgeColor);
    const int nEdgeGreen = GetGValue(m_edgeColor);
    const int nEdgeRed = GetRValue(m_edgeColor);
    const BYTE* pRow0 = nullptr;
    const BYTE* pRow1 = nullptr;
    int nRowWeight = 0;
    BYTE* pExtraRow = nullptr;

    int nX = 0;
    int nY = 0;
    CPixelWalkerXY walker(pImage, &nX, &nY);
    const BOOL bDone = walker.Walk(
        [&](BYTE* p, int x, int y) {
            if (x == 0) {
                const CMaskSample row = SampleAt(y, fHeight, m_nMaskHeight);
                pRow0 = m_pMask + static_cast<std::ptrdiff_t>(row.n0) * m_nMaskWidth;
                pRow1 = m_pMask + static_cast<std::ptrdiff_t>(row.n1) * m_nMaskWidth;
                nRowWeight = row.nWeight;
                if (bExtra)
                    pExtraRow = pExtra->GetPixelAddress(0, y);
            }
            const CMaskSample& column = columns[x];
            const int m00 = pRow0[column.n0];
            const int m10 = pRow0[column.n1];
            const int m01 = pRow1[column.n0];
            const int m11 = pRow1[column.n1];
            const int nTop = m00 + (((m10 - m00) * column.nWeight) >> 8);
            const int nBottom = m01 + (((m11 - m01) * column.nWeight) >> 8);
            const int a = nTop + (((nBottom - nTop) * nRowWeight) >> 8);
            // A weight of 256 reproduces the pixel exactly, as 255 must.
            const int w = a == 255 ? 256 : a;
            p[0] = static_cast<BYTE>(nEdgeBlue + (((p[0] - nEdgeBlue) * w) >> 8));
            p[1] = static_cast<BYTE>(nEdgeGreen + (((p[1] - nEdgeGreen) * w) >> 8));
            p[2] = static_cast<BYTE>(nEdgeRed + (((p[2] - nEdgeRed) * w) >> 8));
            if (bExtra) {
                BYTE* q = pExtraRow + 3 * x;
                q[0] = q[1] = q[2] = static_cast<BYTE>(a);
            }
        },
        [this] { return ReportStepCancelled(); });
    FreeMask();
    return bDone;
}
