// The refresh grid the transition frames wait on, and the DPI read from
// the X resources.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/x11/displayinfo.h"
#include "platform/x11/pacer.h"

namespace {

TEST(FramePacerTest, EachFrameWaitsForTheNextSlotOfTheGrid)
{
    CFramePacer pacer(50.0); // 20 ms
    const std::int64_t ms = 1000000;
    ASSERT_EQ(pacer.GetPeriodNanos(), 20 * ms);
    const std::int64_t t0 = 1000 * ms;
    EXPECT_EQ(pacer.GetNextSlot(t0), t0 + 20 * ms) << "the first frame anchors the grid";
    EXPECT_EQ(pacer.GetNextSlot(t0 + 20 * ms + 3 * ms), t0 + 40 * ms) << "a fast frame waits for its slot";
    EXPECT_EQ(pacer.GetNextSlot(t0 + 40 * ms), t0 + 60 * ms) << "a frame on a slot waits a whole period";
    EXPECT_EQ(pacer.GetNextSlot(t0 + 95 * ms), t0 + 100 * ms) << "a slow frame waits only for the next slot";
}

TEST(FramePacerTest, UnknownRateIsSixtyHertz)
{
    EXPECT_DOUBLE_EQ(CFramePacer(0.0).GetRefreshHz(), 60.0);
    EXPECT_EQ(CFramePacer(60.0).GetPeriodNanos(), 16666666);
}

TEST(DisplayInfoTest, XftDpiFromTheResourceString)
{
    EXPECT_EQ(ParseXftDpi(nullptr), 0);
    EXPECT_EQ(ParseXftDpi(""), 0);
    EXPECT_EQ(ParseXftDpi("Xft.dpi:\t192\n"), 192);
    EXPECT_EQ(ParseXftDpi("*background:\tblack\nXft.antialias:\t1\nXft.dpi:\t120.4\nXft.hinting:\t1\n"), 120);
    EXPECT_EQ(ParseXftDpi("Xft.dpix:\t150\nXft.antialias:\t96\n"), 0);
    EXPECT_EQ(ParseXftDpi("Xft.dpi:\tnone\n"), 0);
    EXPECT_EQ(ParseXftDpi("Xft.dpi:\t144"), 144) << "no final line break";
}

} // namespace
