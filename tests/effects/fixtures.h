// Shared helpers for the effect tests: generated pictures, progress
// receivers, pixel comparisons and a private resource module.
#pragma once

#include "effects/effect.h"
#include "image/image.h"
#include "platform/resources/resource.h"

#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

// A photo-like picture in integer arithmetic only (the golden pictures
// depend on it): a sky gradient, a sun, rolling hills with grain, so every
// effect has tones from dark to light and edges to work on.
inline void FillPhotoLike(CImage& image)
{
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            const int fx = nWidth > 0 ? x * 1024 / nWidth : 0; // 0..1023
            const int fy = nHeight > 0 ? y * 1024 / nHeight : 0;
            int r = 90 + 120 * fy / 1024;
            int g = 140 + 80 * fy / 1024;
            int b = 235 - 40 * fy / 1024;
            const int dx = fx - 737;
            const int dy = fy - 256;
            if (dx * dx + dy * dy < 12583) { // radius ~0.11 of the picture
                r = 255;
                g = 230;
                b = 120;
            }
            // Two triangle waves make the skyline of the hills.
            const int nWave1 = std::abs((fx * 3) % 512 - 256) / 4;       // 0..64
            const int nWave2 = std::abs((fx * 7 + 100) % 256 - 128) / 4; // 0..32
            const int nHill = 600 + nWave1 + nWave2;
            if (fy > nHill) {
                const int nGrain = ((x * 37 + y * 91) ^ (x * y)) % 41;
                r = 30 + 60 * (1024 - fy) / 1024 + nGrain;
                g = 70 + 110 * (1024 - fy) / 1024 + nGrain;
                b = 20 + nGrain / 2;
            }
            // A dark tree trunk and a white house wall for extremes.
            if (fx > 150 && fx < 180 && fy > 500)
                r = g = b = 12;
            if (fx > 400 && fx < 560 && fy > 640 && fy < 860)
                r = g = b = 250;
            image.SetPixel(x, y, RGB(r & 0xFF, g & 0xFF, b & 0xFF));
        }
    }
}

// A 766 x 1 picture whose pixel i has R + G + B = i, the channels as
// equal as they can be: every brightness sum once.
inline void MakeBrightnessSums(CImage& image)
{
    image.Create(766, 1, 0);
    for (int nSum = 0; nSum <= 765; ++nSum) {
        const int nRed = nSum / 3 + (nSum % 3 > 0 ? 1 : 0);
        const int nGreen = nSum / 3 + (nSum % 3 > 1 ? 1 : 0);
        image.SetPixel(nSum, 0, RGB(nRed, nGreen, nSum - nRed - nGreen));
    }
}

inline void FillColor(CImage& image, COLORREF cr)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            image.SetPixel(x, y, cr);
}

// Counts steps; answers TRUE to IsCancelled from step nCancelAt on (never
// when 0).
class CStepCounter : public CEffectProgress {
public:
    explicit CStepCounter(int nCancelAt = 0) : m_nCancelAt(nCancelAt) {}
    void Step() override { ++m_nSteps; }
    BOOL IsCancelled() override
    {
        ++m_nQueries;
        return m_nCancelAt > 0 && m_nSteps >= m_nCancelAt;
    }
    int m_nSteps = 0;
    int m_nQueries = 0;

private:
    int m_nCancelAt;
};

inline bool SamePixels(const CImage& a, const CImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}

// Rows (counted from the top) where the two pictures differ.
inline std::vector<int> ChangedRows(const CImage& a, const CImage& b)
{
    std::vector<int> rows;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// Makes a resource module of the test's own entries current for its
// lifetime, restoring the previous one afterwards.
class CResourceScope {
public:
    explicit CResourceScope(std::vector<CResourceEntry> entries)
        : m_entries(std::move(entries)), m_module{m_entries.data(), m_entries.size()},
          m_hPrevious(AfxGetResourceHandle())
    {
        AfxSetResourceHandle(&m_module);
    }
    ~CResourceScope() { AfxSetResourceHandle(m_hPrevious); }
    CResourceScope(const CResourceScope&) = delete;
    CResourceScope& operator=(const CResourceScope&) = delete;

private:
    std::vector<CResourceEntry> m_entries;
    CResourceModule m_module;
    HINSTANCE m_hPrevious;
};

// An "EDGE" resource: header fields as given, then the run data.
inline std::vector<BYTE> MakeEdgeResource(std::uint32_t nRunBytes, std::int32_t nWidth, std::int32_t nHeight,
                                          const std::string& strName, const std::vector<BYTE>& runs)
{
    std::vector<BYTE> data(80, 0);
    auto put = [&data](std::size_t nOffset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data[nOffset + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put(0, 1);
    put(4, nRunBytes);
    put(8, static_cast<std::uint32_t>(nWidth));
    put(12, static_cast<std::uint32_t>(nHeight));
    for (std::size_t i = 0; i < strName.size() && i < 64; ++i)
        data[16 + i] = static_cast<BYTE>(strName[i]);
    data.insert(data.end(), runs.begin(), runs.end());
    return data;
}

// A well-formed resource for a mask given row by row, one pair per byte.
inline std::vector<BYTE> MakeEdgeResource(int nWidth, int nHeight, const std::string& strName,
                                          const std::vector<BYTE>& mask)
{
    std::vector<BYTE> runs;
    for (BYTE v : mask) {
        runs.push_back(v);
        runs.push_back(1);
    }
    return MakeEdgeResource(static_cast<std::uint32_t>(runs.size()), nWidth, nHeight, strName, runs);
}
