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
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// (d * w) >> 8 for signed 16-bit d and w whose product needs 32 bits but
// whose result fits 16: from the product's low and high halves.
inline __m128i MulShift8(__m128i d, __m128i w)
{
    const __m128i lo = _mm_mullo_epi16(d, w);
    const __m128i hi = _mm_mulhi_epi16(d, w);
    return _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8));
}
#endif

// a[i] = top[i] + (((bottom[i] - top[i]) * nWeight) >> 8), arithmetic shift:
// the fitted mask value of each byte of a row.
void InterpolateRow(const std::int16_t* pTop, const std::int16_t* pBottom, int nWeight, std::int16_t* pOut,
                    std::size_t nCount)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi16(static_cast<short>(nWeight));
    for (; i + 8 <= nCount; i += 8) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pTop + i));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBottom + i));
        const __m128i a = _mm_add_epi16(top, MulShift8(_mm_sub_epi16(bottom, top), weight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i), a);
    }
#endif
    for (; i < nCount; ++i)
        pOut[i] = static_cast<std::int16_t>(pTop[i] + (((pBottom[i] - pTop[i]) * nWeight) >> 8));
}

// Per byte of a row: a = top + (((bottom - top) * nWeight) >> 8), w = a, or
// 256 for a = 255 (which must reproduce the pixel exactly), then
// p = e + (((p - e) * w) >> 8), arithmetic shifts. The fitted mask values
// are never stored: the blend takes them straight from the two mask rows.
void BlendRow(BYTE* p, const std::int16_t* pEdge, const std::int16_t* pTop, const std::int16_t* pBottom,
              int nWeight, std::size_t nBytes)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<short>(nWeight));
    const __m128i full = _mm_set1_epi16(255);
    auto blend8 = [&](__m128i px, std::size_t j) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pTop + j));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBottom + j));
        const __m128i a = _mm_add_epi16(top, MulShift8(_mm_sub_epi16(bottom, top), weight));
        const __m128i w = _mm_sub_epi16(a, _mm_cmpeq_epi16(a, full)); // 255 -> 256
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pEdge + j));
        return _mm_add_epi16(e, MulShift8(_mm_sub_epi16(px, e), w));
    };
    for (; i + 16 <= nBytes; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i low = blend8(_mm_unpacklo_epi8(bytes, zero), i);
        const __m128i high = blend8(_mm_unpackhi_epi8(bytes, zero), i + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < nBytes; ++i) {
        const int a = pTop[i] + (((pBottom[i] - pTop[i]) * nWeight) >> 8);
        const int w = a == 255 ? 256 : a;
        p[i] = static_cast<BYTE>(pEdge[i] + (((p[i] - pEdge[i]) * w) >> 8));
    }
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
std::unique_ptr<BYTE[]> CEdgeMaskEffect::DecodeMask(const BYTE* pData, std::size_t nSize,
                                                    int* pnWidth, int* pnHeight)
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
    std::unique_ptr<BYTE[]> pMask = DecodeMask(pData, nSize, &nWidth, &nHeight);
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
    const std::size_t nPixels = static_cast<std::size_t>(nWidth > 0 ? nWidth : 0);
    std::vector<CMaskSample> columns(nPixels);
    for (int x = 0; x < nWidth; ++x)
        columns[x] = SampleAt(x, fWidth, m_nMaskWidth);

    // The edge colour byte for byte along a row (blue, green, red, ...).
    const std::size_t nRowBytes = 3 * nPixels;
    std::vector<std::int16_t> edge(nRowBytes);
    for (std::size_t i = 0; i < nRowBytes; i += 3) {
        edge[i] = static_cast<std::int16_t>(GetBValue(m_edgeColor));
        edge[i + 1] = static_cast<std::int16_t>(GetGValue(m_edgeColor));
        edge[i + 2] = static_cast<std::int16_t>(GetRValue(m_edgeColor));
    }

    // The horizontal interpolation along one mask row is the same for every
    // picture row that samples it: the last two mask rows' values are kept,
    // each repeated for a pixel's three bytes so the rest of the work runs
    // over the row's bytes with no pixel structure. One lane of slack: each
    // pixel's value is written as four lanes, the fourth overwritten by the
    // next pixel.
    std::vector<std::int16_t> rows[2] = {std::vector<std::int16_t>(nRowBytes + 1),
                                         std::vector<std::int16_t>(nRowBytes + 1)};
    int nRowOf[2] = {-1, -1};
#if defined(__SSE2__)
    // Eight columns at a time: x1 is x0 or x0 + 1, and where it is x0 the
    // weight does not matter and is taken as 0, so both samples come from
    // one 16-bit read at x0 (the decoded mask has slack after its last
    // byte).
    std::vector<int> firstColumns(nPixels);
    std::vector<std::int16_t> columnWeights(nPixels);
    for (std::size_t x = 0; x < nPixels; ++x) {
        firstColumns[x] = columns[x].n0;
        columnWeights[x] = static_cast<std::int16_t>(columns[x].n1 == columns[x].n0 ? 0 : columns[x].nWeight);
    }
#endif
    auto interpolate = [&](int nMaskRow, std::int16_t* pOut) {
        const BYTE* pMaskRow = m_pMask.get() + static_cast<std::ptrdiff_t>(nMaskRow) * m_nMaskWidth;
        std::size_t x = 0;
#if defined(__SSE2__)
        const __m128i lowBytes = _mm_set1_epi16(0xFF);
        auto pair = [pMaskRow](int n) {
            std::uint16_t nPair;
            std::memcpy(&nPair, pMaskRow + n, 2);
            return static_cast<int>(nPair);
        };
        for (; x + 8 <= nPixels; x += 8, pOut += 24) {
            const int* pFirst = firstColumns.data() + x;
            __m128i samples = _mm_cvtsi32_si128(pair(pFirst[0]));
            samples = _mm_insert_epi16(samples, pair(pFirst[1]), 1);
            samples = _mm_insert_epi16(samples, pair(pFirst[2]), 2);
            samples = _mm_insert_epi16(samples, pair(pFirst[3]), 3);
            samples = _mm_insert_epi16(samples, pair(pFirst[4]), 4);
            samples = _mm_insert_epi16(samples, pair(pFirst[5]), 5);
            samples = _mm_insert_epi16(samples, pair(pFirst[6]), 6);
            samples = _mm_insert_epi16(samples, pair(pFirst[7]), 7);
            const __m128i m0 = _mm_and_si128(samples, lowBytes);
            const __m128i m1 = _mm_srli_epi16(samples, 8);
            const __m128i weight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnWeights.data() + x));
            const __m128i v = _mm_add_epi16(m0, MulShift8(_mm_sub_epi16(m1, m0), weight));
            // Each value three times: v0 v0 v0 v1 v1 v1 v2 v2 | v2 v3 ...
            const __m128i out0 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(v, _MM_SHUFFLE(1, 0, 0, 0)),
                                                    _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 2, 1, 1)));
            const __m128i out1 = _mm_castpd_si128(
                _mm_move_sd(_mm_castsi128_pd(_mm_shufflehi_epi16(v, _MM_SHUFFLE(1, 0, 0, 0))),
                            _mm_castsi128_pd(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 2)))));
            const __m128i out2 = _mm_unpackhi_epi64(_mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 2, 1, 1)),
                                                    _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), out0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 8), out1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 16), out2);
        }
#endif
        for (; x < nPixels; ++x, pOut += 3) {
            const CMaskSample& column = columns[x];
            const int m0 = pMaskRow[column.n0];
            const int m1 = pMaskRow[column.n1];
            const auto v = static_cast<std::uint16_t>(m0 + (((m1 - m0) * column.nWeight) >> 8));
            const std::uint64_t nLanes = v * 0x0001000100010001ull;
            std::memcpy(pOut, &nLanes, sizeof nLanes);
        }
    };
    // The kept values of nMaskRow, interpolated into the slot not holding
    // nKeepRow when they are not kept yet.
    auto rowValues = [&](int nMaskRow, int nKeepRow) -> const std::int16_t* {
        for (int i = 0; i < 2; ++i)
            if (nRowOf[i] == nMaskRow)
                return rows[i].data();
        const int nSlot = nRowOf[0] == nKeepRow ? 1 : 0;
        interpolate(nMaskRow, rows[nSlot].data());
        nRowOf[nSlot] = nMaskRow;
        return rows[nSlot].data();
    };
    std::vector<std::int16_t> values(bExtra ? nRowBytes : 0);

    int nX = 0;
    int nY = 0;
    CPixelWalkerXY walker(pImage, &nX, &nY);
    const BOOL bDone = walker.WalkRows(
        [&](BYTE* pRow, int nRowPixels, int y) {
            const CMaskSample row = SampleAt(y, fHeight, m_nMaskHeight);
            const std::int16_t* pTop = rowValues(row.n0, row.n1);
            const std::int16_t* pBottom = rowValues(row.n1, row.n0);
            const std::size_t nBytes = 3 * static_cast<std::size_t>(nRowPixels);
            if (bExtra) {
                // The extra picture's bytes are the fitted values themselves.
                InterpolateRow(pTop, pBottom, row.nWeight, values.data(), nBytes);
                BYTE* pExtraRow = pExtra->GetPixelAddress(0, y);
                for (std::size_t i = 0; i < nBytes; ++i)
                    pExtraRow[i] = static_cast<BYTE>(values[i]);
            }
            BlendRow(pRow, edge.data(), pTop, pBottom, row.nWeight, nBytes);
        },
        [this] { return ReportStepCancelled(); });
    FreeMask();
    return bDone;
}
