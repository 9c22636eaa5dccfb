// FitRect: natural size when the picture fits, proportional shrinking when
// it does not, and the odd leftover pixel going to the result.
#include "show/fitrect.h"

#include <ostream>
#include <gtest/gtest.h>

namespace {

struct FitCase {
    CRect rcTarget;
    int nSourceWidth;
    int nSourceHeight;
    BOOL bStretch;
    CRect rcExpected;
};

void PrintTo(const FitCase& c, std::ostream* pOut)
{
    *pOut << c.nSourceWidth << " x " << c.nSourceHeight << " into (" << c.rcTarget.left << ", " << c.rcTarget.top
          << ", " << c.rcTarget.right << ", " << c.rcTarget.bottom << ")" << (c.bStretch ? " stretched" : "");
}

class FitRectTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitRectTest, GivesTheCentredProportionalRectangle)
{
    const FitCase& c = GetParam();
    const CRect rc = FitRect(c.rcTarget, CRect(0, 0, c.nSourceWidth, c.nSourceHeight), c.bStretch);
    EXPECT_EQ(rc, c.rcExpected) << "got {" << rc.left << ", " << rc.top << ", " << rc.right << ", " << rc.bottom << "}";
}

INSTANTIATE_TEST_SUITE_P(Cases, FitRectTest,
                         testing::Values(
                             // Fits: natural size, centred.
                             FitCase{CRect(0, 0, 100, 100), 50, 50, FALSE, CRect(25, 25, 75, 75)},
                             // Wider than high: full width.
                             FitCase{CRect(0, 0, 100, 100), 200, 100, FALSE, CRect(0, 25, 100, 75)},
                             // Higher than wide: full height.
                             FitCase{CRect(0, 0, 100, 100), 100, 200, FALSE, CRect(25, 0, 75, 100)},
                             // h = 33 truncated, my = 33: the result is 34 pixels high.
                             FitCase{CRect(0, 0, 100, 100), 150, 50, FALSE, CRect(0, 33, 100, 67)},
                             // Odd leftover width: one pixel wider than the picture.
                             FitCase{CRect(0, 0, 101, 100), 50, 50, FALSE, CRect(25, 25, 76, 75)},
                             // Stretch enlarges a picture that would fit.
                             FitCase{CRect(0, 0, 100, 100), 50, 25, TRUE, CRect(0, 25, 100, 75)},
                             // Exactly the target's size: natural, no margins.
                             FitCase{CRect(10, 20, 74, 68), 64, 48, FALSE, CRect(10, 20, 74, 68)},
                             // An offset target keeps its offset.
                             FitCase{CRect(0, 64, 640, 456), 1280, 960, FALSE, CRect(59, 64, 581, 456)}));

} // namespace
