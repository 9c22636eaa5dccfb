// The shared frame buffer: rows padded to four bytes, as a 24-bit bitmap's.
#include "platform/host/framebuffer.h"

#include "platform/host/dirtyrects.h"

#include <algorithm>

// Keeps one window's pixels, its list of changed rectangles and its frame counts. Drawing writes
// through the surface from GetSurface, Present records what changed, and TakeDirty hands that list
// over and leaves it empty. Allocate replaces the pixels, so a surface obtained earlier must be
// fetched again.
void CFrameBuffer::Allocate(int nWidth, int nHeight)
{
    m_nWidth = std::max(nWidth, 0);
    m_nHeight = std::max(nHeight, 0);
    // Rounds up to a multiple of four: 5 pixels need 15 bytes, and (15 + 3) & ~3 gives 16.
    m_nRowBytes = (m_nWidth * 3 + 3) & ~3;
    m_pixels.assign(static_cast<std::size_t>(m_nRowBytes) * static_cast<std::size_t>(m_nHeight), 0);
    m_dirty.clear();
}

CSurface CFrameBuffer::GetSurface(int nDpi) const
{
    CSurface surface;
    surface.pBits = m_pixels.empty() ? nullptr : const_cast<BYTE*>(m_pixels.data());
    surface.nWidth = m_nWidth;
    surface.nHeight = m_nHeight;
    surface.nRowBytes = m_nRowBytes;
    surface.bBottomUp = m_bBottomUp;
    surface.nDpi = nDpi;
    return surface;
}

void CFrameBuffer::Present(const CRect& rc)
{
    CRect r;
    if (r.IntersectRect(rc, CRect(0, 0, m_nWidth, m_nHeight)))
        AddDirtyRect(&m_dirty, r, kMaxDirtyRects);
}

std::vector<CRect> CFrameBuffer::TakeDirty()
{
    std::vector<CRect> dirty;
    dirty.swap(m_dirty);
    return dirty;
}

void CFrameBuffer::CountFrame(std::int64_t nNowNanos, std::int64_t nSlotNanos, std::int64_t nPeriodNanos)
{
    if (m_stats.nFrames == 0) {
        m_stats.nFirstNanos = nNowNanos;
    } else {
        m_stats.nLongestGapNanos = std::max(m_stats.nLongestGapNanos, nNowNanos - m_stats.nLastNanos);
    }
    // Late needs a known slot and period: with slot 100 and period 16, 116 is on time and 117
    // late.
    if (nSlotNanos > 0 && nPeriodNanos > 0 && nNowNanos - nSlotNanos > nPeriodNanos)
        ++m_stats.nLate;
    m_stats.nLastNanos = nNowNanos;
    ++m_stats.nFrames;
}

CFrameStats CFrameBuffer::TakeStats()
{
    const CFrameStats stats = m_stats;
    m_stats = CFrameStats();
    return stats;
}
