// A saver window's frame buffer as every screen back end keeps it: the
// 24-bit pixels the window's device contexts draw on, the rectangles changed
// since they were last shown, and the window's transition-frame statistics.
// A back end only shows the rectangles it takes from here.
#pragma once

#include "platform/draw/dc.h"
#include "platform/types/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a window's transition frames did since the last look.
struct CFrameStats {
    int nFrames = 0;
    std::int64_t nFirstNanos = 0; // when the first and the last were shown (monotonic)
    std::int64_t nLastNanos = 0;
    std::int64_t nLongestGapNanos = 0; // the longest time from one frame to the next
    int nLate = 0;                     // frames shown more than a refresh after their slot

    double GetSpanMs() const { return nFrames > 0 ? double(nLastNanos - nFirstNanos) / 1e6 : 0.0; }
};

class CFrameBuffer {
public:
    // Beyond this many separate changed rectangles they become one.
    static constexpr std::size_t kMaxDirtyRects = 8;

    // bBottomUp: row 0 of memory is the bottom row (a bitmap file's
    // layout); false for a display's top-down image.
    explicit CFrameBuffer(bool bBottomUp) : m_bBottomUp(bBottomUp) {}

    // A black buffer of nWidth x nHeight (negative sizes count as 0);
    // nothing is left to show.
    void Allocate(int nWidth, int nHeight);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // The pixels as a surface (null bits when empty), at nDpi.
    CSurface GetSurface(int nDpi) const;

    // rc changed: cut to the buffer once, then merged into the list.
    void Present(const CRect& rc);
    bool HasDirty() const { return !m_dirty.empty(); }
    const std::vector<CRect>& GetDirty() const { return m_dirty; }
    // The changed rectangles, which are then shown (or dropped).
    std::vector<CRect> TakeDirty();
    void DropDirty() { m_dirty.clear(); }

    // A transition frame was shown at nNowNanos; nSlotNanos is the refresh
    // slot it was drawn for (0: none) and nPeriodNanos the refresh period.
    void CountFrame(std::int64_t nNowNanos, std::int64_t nSlotNanos = 0, std::int64_t nPeriodNanos = 0);
    const CFrameStats& GetStats() const { return m_stats; }
    // The statistics since the last call, which start again.
    CFrameStats TakeStats();

private:
    bool m_bBottomUp;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nRowBytes = 0;
    std::vector<BYTE> m_pixels;
    std::vector<CRect> m_dirty;
    CFrameStats m_stats;
};
