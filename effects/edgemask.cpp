// Edge mask: mask coordinates u = (x / W) x MW, v = (y / H) x MH in single
// precision; the value a is interpolated from the four mask bytes around
// (u, v) with 8-bit weights, then each channel moves from the edge colour
// toward the pixel by a / 256 (255 keeps the pixel exactly).
#include "effects/edgemask.h"

#include "effects/bands.h"
#include "effects/kernels.h"
#include "platform/resources/resource.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// The rule, per byte of a pixel: the mask value between two mask bytes
// (first along the row, then between rows), then the blend.
int EdgeMaskLerp(int nFrom, int nTo, int nWeight)
{
    return nFrom + (((nTo - nFrom) * nWeight) >> 8);
}

BYTE EdgeMaskBlend(int nChannel, int nEdge, int nMask)
{
    const int w = nMask == 255 ? 256 : nMask;
    return static_cast<BYTE>(nEdge + (((nChannel - nEdge) * w) >> 8));
}

namespace {

std::uint32_t ReadU32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Where picture coordinate n of nCount falls on a mask of nMaskCount.
struct CMaskSample {
    int n0;      // lower mask index
    int n1;      // upper mask index, at most nMaskCount - 1
    int nWeight; // 0..255 toward n1
};

constexpr std::size_t kRunSlack = 16;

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
    : CEffect(""), m_edgeColor(0xFFFFFF), m_nMaskWidth(0), m_nMaskHeight(0), m_bMaskLoaded(FALSE), m_nMaskId(0)
{
}

CEdgeMaskEffect::~CEdgeMaskEffect() = default;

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
std::unique_ptr<BYTE[]> CEdgeMaskEffect::DecodeMask(const BYTE* pData, std::size_t nSize, int* pnWidth, int* pnHeight)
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

    // Runs average a few bytes: each is written in 16-byte stores (the
    // excess overwritten by the next run), so the allocation has 16 bytes
    // of slack; the bytes after the last run are cleared afterwards.
    std::unique_ptr<BYTE[]> pMask(new (std::nothrow) BYTE[nTotal + kRunSlack]);
    if (pMask == nullptr)
        return nullptr;
    const BYTE* pRun = pData + kEdgeHeaderSize;
    std::uint64_t i = 0;
    for (std::uint64_t nOffset = 0; nOffset < nRunBytes; nOffset += 2) {
        const BYTE nValue = pRun[nOffset];
        const BYTE nCount = pRun[nOffset + 1];
        if (nCount > nTotal - i)
            return nullptr;
        BYTE fill[kRunSlack];
        std::memset(fill, nValue, kRunSlack);
        for (std::size_t nDone = 0; nDone < nCount; nDone += kRunSlack)
            std::memcpy(pMask.get() + i + nDone, fill, kRunSlack);
        i += nCount;
    }
    std::memset(pMask.get() + i, 0, nTotal + kRunSlack - i);
    *pnWidth = nWidth;
    *pnHeight = nHeight;
    return pMask;
}

std::unique_ptr<BYTE[]> CEdgeMaskEffect::DecodeResource(int* pnWidth, int* pnHeight) const
{
    if (m_nMaskId == 0)
        return nullptr;
    const BYTE* pData = nullptr;
    std::size_t nSize = 0;
    if (!FindResourceData(m_nMaskId, RT_EDGE, &pData, &nSize))
        return nullptr;
    return DecodeMask(pData, nSize, pnWidth, pnHeight);
}

BOOL CEdgeMaskEffect::LoadMask()
{
    FreeMask();
    int nWidth = 0;
    int nHeight = 0;
    std::unique_ptr<BYTE[]> pMask = DecodeResource(&nWidth, &nHeight);
    if (pMask == nullptr)
        return FALSE;
    m_pMask = std::move(pMask);
    m_nMaskWidth = nWidth;
    m_nMaskHeight = nHeight;
    m_bMaskLoaded = TRUE;
    return TRUE;
}

void CEdgeMaskEffect::FreeMask()
{
    m_nMaskWidth = 0;
    m_nMaskHeight = 0;
    m_pMask.reset();
    m_bMaskLoaded = FALSE;
}

BYTE CEdgeMaskEffect::GetMaskValue(int x, int y) const
{
    if (m_pMask == nullptr || x < 0 || y < 0 || x >= m_nMaskWidth || y >= m_nMaskHeight)
        return 0;
    return m_pMask[static_cast<std::ptrdiff_t>(y) * m_nMaskWidth + x];
}

BOOL CEdgeMaskEffect::ApplyRun(CImage* pImage, CImage* pExtra, const CEffectRun& run) const
{
    // Decoded at every application into a mask of this call's own.
    int nMaskWidth = 0;
    int nMaskHeight = 0;
    const std::unique_ptr<BYTE[]> pMask = DecodeResource(&nMaskWidth, &nMaskHeight);
    if (pMask == nullptr)
        return TRUE; // nothing to stretch: the picture stays as it is

    const int nWidth = pImage->GetWidth();
    const int nHeight = pImage->GetHeight();
    if (pExtra != nullptr)
        pExtra->Create(nWidth, nHeight, 0);
    const bool bExtra = pExtra != nullptr && pExtra->GetBits() != nullptr;

    // u depends only on the column: one sample per column, computed as the
    // per-pixel arithmetic would. x1 is x0 or x0 + 1, and where it is x0
    // the weight does not matter and is taken as 0, so both samples of a
    // column are read at x0 and x0 + 1 (the decoded mask has slack after
    // its last byte).
    const float fWidth = static_cast<float>(nWidth);
    const float fHeight = static_cast<float>(nHeight);
    const std::size_t nPixels = static_cast<std::size_t>(nWidth > 0 ? nWidth : 0);
    std::vector<int> firstColumns(nPixels);
    std::vector<std::int16_t> columnWeights(nPixels);
    for (std::size_t x = 0; x < nPixels; ++x) {
        const CMaskSample column = SampleAt(static_cast<int>(x), fWidth, nMaskWidth);
        firstColumns[x] = column.n0;
        columnWeights[x] = static_cast<std::int16_t>(column.n1 == column.n0 ? 0 : column.nWeight);
    }

    // The edge colour byte for byte along a row (blue, green, red, ...).
    const std::size_t nRowBytes = 3 * nPixels;
    std::vector<std::int16_t> edge(nRowBytes);
    for (std::size_t i = 0; i < nRowBytes; i += 3) {
        edge[i] = static_cast<std::int16_t>(GetBValue(m_edgeColor));
        edge[i + 1] = static_cast<std::int16_t>(GetGValue(m_edgeColor));
        edge[i + 2] = static_cast<std::int16_t>(GetRValue(m_edgeColor));
    }

    const CMemoryRows rows(*pImage);
    return CBands(run, rows.nRows, CBands::GetMinRowsFor(nWidth)).RunRows([&](int nFirst, int nEnd, auto&& fnRowDone) {
        // The horizontal interpolation along one mask row is the same for
        // every picture row that samples it: the last two mask rows' values
        // are kept, each repeated for a pixel's three bytes so the rest of
        // the work runs over the row's bytes with no pixel structure. One
        // lane of slack: each pixel's value is written as four lanes, the
        // fourth overwritten by the next pixel.
        std::vector<std::int16_t> kept[2] = {std::vector<std::int16_t>(nRowBytes + 1),
                                             std::vector<std::int16_t>(nRowBytes + 1)};
        int nKeptRow[2] = {-1, -1};
        // The kept values of nMaskRow, interpolated into the slot not
        // holding nKeepRow when they are not kept yet.
        auto rowValues = [&](int nMaskRow, int nKeepRow) -> const std::int16_t* {
            for (int i = 0; i < 2; ++i)
                if (nKeptRow[i] == nMaskRow)
                    return kept[i].data();
            const int nSlot = nKeptRow[0] == nKeepRow ? 1 : 0;
            SpreadMaskRow(pMask.get() + static_cast<std::ptrdiff_t>(nMaskRow) * nMaskWidth, firstColumns.data(),
                          columnWeights.data(), nPixels, kept[nSlot].data());
            nKeptRow[nSlot] = nMaskRow;
            return kept[nSlot].data();
        };
        std::vector<std::int16_t> values(bExtra ? nRowBytes : 0);
        for (int nRow = nFirst; nRow < nEnd; ++nRow) {
            const int y = rows.GetY(nRow);
            const CMaskSample row = SampleAt(y, fHeight, nMaskHeight);
            const std::int16_t* pTop = rowValues(row.n0, row.n1);
            const std::int16_t* pBottom = rowValues(row.n1, row.n0);
            if (bExtra) {
                // The extra picture's bytes are the fitted values themselves.
                InterpolateRow(pTop, pBottom, row.nWeight, values.data(), nRowBytes);
                BYTE* pExtraRow = pExtra->GetPixelAddress(0, y);
                for (std::size_t i = 0; i < nRowBytes; ++i)
                    pExtraRow[i] = static_cast<BYTE>(values[i]);
            }
            BlendRow(rows.Row(nRow), edge.data(), pTop, pBottom, row.nWeight, nRowBytes);
            if (fnRowDone())
                return FALSE;
        }
        return TRUE;
    });
}
