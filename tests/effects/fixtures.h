// Shared helpers for the effect tests: generated pictures, progress
// receivers, pixel comparisons and a private resource module.
#pragma once

#include "effects/effect.h"
#include "image/image.h"
#include "platform/resources/resource.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A photo-like picture: a sky gradient, a sun, hills and some texture, so
// every effect has tones from dark to light and edges to work on.
inline void FillPhotoLike(CImage& image)
{
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            const double fx = static_cast<double>(x) / nWidth;
            const double fy = static_cast<double>(y) / nHeight;
            int r = static_cast<int>(90 + 120 * fy);
            int g = static_cast<int>(140 + 80 * fy);
            int b = static_cast<int>(235 - 40 * fy);
            const double dx = fx - 0.72;
            const double dy = fy - 0.25;
            if (dx * dx + dy * dy < 0.012) {
                r = 255;
                g = 230;
                b = 120;
            }
            const double hill = 0.62 + 0.08 * std::sin(fx * 9.0) + 0.05 * std::sin(fx * 23.0 + 1.0);
            if (fy > hill) {
                const int grain = ((x * 37 + y * 91) ^ (x * y)) % 41;
                r = 30 + static_cast<int>(60 * (1.0 - fy)) + grain;
                g = 70 + static_cast<int>(110 * (1.0 - fy)) + grain;
                b = 20 + grain / 2;
            }
            image.SetPixel(x, y, RGB(r & 0xFF, g & 0xFF, b & 0xFF));
        }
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
