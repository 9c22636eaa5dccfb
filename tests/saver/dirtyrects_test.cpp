// The changed rectangles a display shows at its next frame: overlapping and
// contained ones merge, separate ones stay apart until there are too many.
#include "platform/host/dirtyrects.h"

#include <gtest/gtest.h>

namespace {

// Adds the rectangles one at a time in the order given, so each merge sees only what came before
// it; the order of a case's list is part of the case.
std::vector<CRect> AddAll(std::initializer_list<CRect> rects, std::size_t nMax)
{
    std::vector<CRect> dirty;
    for (const CRect& rc : rects) {
        AddDirtyRect(&dirty, rc, nMax);
    }
    return dirty;
}

} // namespace

TEST(DirtyRectsTest, MergesWhatTouchesKeepsWhatIsApart)
{
    struct Case {
        const char* pszName;
        std::initializer_list<CRect> rects;
        std::vector<CRect> expected;
    };
    // Expected lists are in result order: an untouched rectangle keeps its place and a merged one
    // goes to the end. In the chain, (5,5,25,25) joins the first two into (0,0,30,30), then
    // (24,5,45,6) overlaps that and (40,0,50,10), giving (0,0,50,30).
    const Case cases[] = {
        {"overlapping", {CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)}, {CRect(0, 0, 20, 20)}},
        {"contained", {CRect(0, 0, 100, 100), CRect(10, 10, 20, 20)}, {CRect(0, 0, 100, 100)}},
        {"apart", {CRect(0, 0, 10, 10), CRect(50, 50, 60, 60)}, {CRect(0, 0, 10, 10), CRect(50, 50, 60, 60)}},
        {"edge to edge stay apart",
         {CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)},
         {CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)}},
        {"a union reaching a third merges again",
         {CRect(0, 0, 10, 10), CRect(20, 0, 30, 10), CRect(5, 0, 25, 10)},
         {CRect(0, 0, 30, 10)}},
        {"a chain merged step by step",
         {CRect(0, 0, 10, 10), CRect(20, 20, 30, 30), CRect(40, 0, 50, 10), CRect(5, 5, 25, 25), CRect(24, 5, 45, 6)},
         {CRect(0, 0, 50, 30)}},
        {"a merge leaves the others in place",
         {CRect(0, 0, 10, 10), CRect(100, 100, 110, 110), CRect(20, 0, 30, 10), CRect(5, 0, 25, 10)},
         {CRect(100, 100, 110, 110), CRect(0, 0, 30, 10)}},
        {"empty ignored", {CRect(0, 0, 10, 10), CRect(30, 30, 30, 40)}, {CRect(0, 0, 10, 10)}},
        {"too many become one",
         {CRect(0, 0, 1, 1), CRect(10, 0, 11, 1), CRect(20, 0, 21, 1), CRect(30, 5, 31, 6)},
         {CRect(0, 0, 31, 6)}},
    };
    for (const Case& c : cases) {
        // With a limit of 3, three separate rectangles are kept; the last case's fourth collapses
        // the list into its bounding box.
        const std::vector<CRect> dirty = AddAll(c.rects, 3);
        // Stops the test on a size mismatch, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(dirty.size(), c.expected.size()) << c.pszName;
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            EXPECT_TRUE(dirty[i] == c.expected[i]) << c.pszName << " rectangle " << i;
        }
        // Whatever the case, no two results may overlap. Rectangles sharing only an edge have an
        // empty intersection, so they pass.
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            for (std::size_t j = i + 1; j < dirty.size(); ++j) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(dirty[i], dirty[j]))
                    << c.pszName << ": " << i << " and " << j << " overlap";
            }
        }
    }
}
