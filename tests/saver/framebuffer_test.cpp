// The frame buffer every back end shares: rows in the order asked for,
// changes cut to the buffer once and merged, and a window's frame
// statistics counted and taken.
#include "platform/host/framebuffer.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameBufferTest, RowZeroIsTheTopRowInEitherOrder)
{
    for (const bool bBottomUp : {true, false}) {
        CFrameBuffer frame(bBottomUp);
        frame.Allocate(5, 3); // 15 bytes a row, padded to 16
        const CSurface surface = frame.GetSurface(120);
        ASSERT_NE(surface.pBits, nullptr);
        EXPECT_EQ(surface.nRowBytes, 16);
        EXPECT_EQ(surface.nDpi, 120);
        EXPECT_EQ(surface.bBottomUp, bBottomUp);
        surface.Row(0)[0] = 0xAB;
        EXPECT_EQ(surface.pBits[bBottomUp ? 2 * 16 : 0], 0xAB) << (bBottomUp ? "bottom up" : "top down");
    }
    CFrameBuffer empty(false);
    empty.Allocate(-4, 10);
    EXPECT_EQ(empty.GetSurface(96).pBits, nullptr) << "a negative size is no buffer";
}

TEST(FrameBufferTest, ChangesAreCutToTheBufferAndMerged)
{
    CFrameBuffer frame(false);
    frame.Allocate(100, 50);
    frame.Present(CRect(-10, -10, 20, 20));
    frame.Present(CRect(200, 0, 300, 10)); // wholly outside: nothing
    frame.Present(CRect(10, 10, 30, 30));  // overlaps the first
    frame.Present(CRect(90, 40, 120, 80));
    const std::vector<CRect> dirty = frame.TakeDirty();
    ASSERT_EQ(dirty.size(), 2u);
    EXPECT_EQ(dirty[0], CRect(0, 0, 30, 30));
    EXPECT_EQ(dirty[1], CRect(90, 40, 100, 50));
    EXPECT_FALSE(frame.HasDirty()) << "taken";
    frame.Present(CRect(0, 0, 5, 5));
    frame.Allocate(60, 40);
    EXPECT_FALSE(frame.HasDirty()) << "a new buffer has nothing to show";
}

TEST(FrameBufferTest, FrameStatisticsCountGapsAndLateFrames)
{
    constexpr std::int64_t ms = 1000000;
    constexpr std::int64_t period = 16 * ms;
    CFrameBuffer frame(false);
    frame.CountFrame(1000 * ms);                             // no slot: never late
    frame.CountFrame(1016 * ms + ms / 2, 1016 * ms, period); // half a millisecond after its slot
    frame.CountFrame(1060 * ms, 1032 * ms, period);          // a refresh missed
    frame.CountFrame(1064 * ms, 1048 * ms, period);          // exactly one refresh after: not late
    const CFrameStats stats = frame.TakeStats();
    EXPECT_EQ(stats.nFrames, 4);
    EXPECT_DOUBLE_EQ(stats.GetSpanMs(), 64.0);
    EXPECT_EQ(stats.nLongestGapNanos, 60 * ms - (16 * ms + ms / 2));
    EXPECT_EQ(stats.nLate, 1);
    const CFrameStats again = frame.TakeStats();
    EXPECT_EQ(again.nFrames, 0) << "taking them starts again";
    EXPECT_DOUBLE_EQ(again.GetSpanMs(), 0.0);
}

} // namespace
