// The walkers and the progress protocol, across the effect families.
#include "effects/addnoise.h"
#include "effects/antique.h"
#include "effects/colorquads.h"
#include "effects/edgemask.h"
#include "effects/monotone.h"
#include "effects/texture.h"
#include "effects/tritone.h"
#include "effects/walker.h"
#include "platform/clock/clock.h"
#include "tests/effects/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The walk follows memory order, but y is always counted from the top. In a bottom-up picture of
// three rows the first row visited is therefore y = 2.
TEST(PixelWalkerXY, CountsRowsFromTheTopWhateverTheStorageOrder)
{
    // biHeight > 0: the first row in memory is the bottom one.
    for (bool bTopDown : {false, true}) {
        CImage image;
        image.Create(2, 3, 0);
        // A negative biHeight marks the rows as stored top-down. Only the header changes, so the
        // buffer and its addresses stay the same.
        if (bTopDown)
            image.GetInfo()->bmiHeader.biHeight = -3;
        std::vector<std::pair<int, int>> visited;
        std::vector<const BYTE*> addresses;
        // The walker keeps pointers to these counters and updates them as it goes, which lets the
        // row callback read nY although it takes no arguments.
        int nX = -1;
        int nY = -1;
        CPixelWalkerXY walker(&image, &nX, &nY);
        walker.Walk(
            [&](BYTE* p, int x, int y) {
                visited.emplace_back(x, y);
                addresses.push_back(p);
            },
            [&] {
                visited.emplace_back(-1, nY); // the caller's counter at the row's end
                // FALSE lets the walk go on to the next row; TRUE would end it.
                return FALSE;
            });
        const std::vector<std::pair<int, int>> expected =
            bTopDown ? std::vector<std::pair<int, int>>{{0, 0},  {1, 0}, {-1, 0}, {0, 1}, {1, 1},
                                                        {-1, 1}, {0, 2}, {1, 2},  {-1, 2}}
                     : std::vector<std::pair<int, int>>{{0, 2},  {1, 2}, {-1, 2}, {0, 1}, {1, 1},
                                                        {-1, 1}, {0, 0}, {1, 0},  {-1, 0}};
        EXPECT_EQ(visited, expected) << (bTopDown ? "top-down" : "bottom-up");
        // Memory order, three bytes a pixel, rows a stride apart.
        const BYTE* pBits = image.GetBits();
        // Two pixels take 6 bytes and the stride is rounded up to 8, so rows start at 0, 8 and 16.
        // The list holds for both orientations.
        const std::vector<const BYTE*> expectedAddresses = {pBits,      pBits + 3,  pBits + 8,
                                                            pBits + 11, pBits + 16, pBits + 19};
        EXPECT_EQ(addresses, expectedAddresses);
    }
}

TEST(PixelWalker, StopsAfterTheRowWhoseCallbackAsksTo)
{
    CImage image;
    image.Create(4, 5, 0);
    CPixelWalker walker(&image);
    int nPixels = 0;
    int nRows = 0;
    // The row callback asks to stop on its second call, after 2 rows of 4 pixels, and Walk then
    // returns FALSE. A walk that runs to the end returns TRUE.
    EXPECT_FALSE(walker.Walk([&](BYTE*) { ++nPixels; }, [&] { return ++nRows == 2; }));
    EXPECT_EQ(nPixels, 8);
    CPixelWalker whole(&image);
    EXPECT_TRUE(whole.Walk([](BYTE*) {}, [] { return FALSE; }));
}

// One factory per effect family that reports a step per row.
struct CFamily {
    const char* pszName;
    // Each call builds a fresh effect, so no receiver or loaded mask carries over from one picture
    // to the next.
    std::function<std::unique_ptr<CEffect>()> fnMake;
    bool bTopRowFirst; // walks by (x, y) from the top instead of memory order
};

// Selects its mask in the constructor, so resource 900 must already be available when the object
// is made. RowFamilies returns factories instead of objects, which delays this until the fixture
// has set up the resource.
class CEdgeFamily : public CEdgeMaskEffect {
public:
    CEdgeFamily()
    {
        SetMaskResource(900);
        SetEdgeColor(RGB(10, 200, 30));
    }
};

std::vector<CFamily> RowFamilies()
{
    return {
        {"Monotone", [] { return std::make_unique<CMonotoneEffect>(0x004080); }, false},
        {"AddNoise", [] { return std::make_unique<CAddNoiseEffect>(0.5); }, true},
        {"Antique", [] { return std::make_unique<CAntiqueEffect>(1, 0x004080); }, false},
        {"Texture", [] { return std::make_unique<CTextureEffect>(); }, false},
        {"EdgeMask", [] { return std::make_unique<CEdgeFamily>(); }, false},
        {"Tritone", [] { return std::make_unique<CTritoneEffect>(0x100202, 0x986B73, 0xEADDE1); }, true},
    };
}

class ProgressTest : public ::testing::Test {
protected:
    // m_mask has its own initialiser and is declared before m_resources, so its bytes exist when
    // their address is taken here. Reversing the two declarations would break that.
    ProgressTest() : m_resources({{900, "EDGE", m_mask.data(), m_mask.size()}}) { FreezeCalendarClock(42); }
    ~ProgressTest() override { UnfreezeCalendarClock(); }

    // A mask with a 0 border so every row of the picture changes.
    std::vector<BYTE> m_mask = MakeEdgeResource(3, 3, "Test", {0, 0, 0, 0, 128, 0, 0, 0, 0});
    CResourceScope m_resources;
};

TEST_F(ProgressTest, CancelOnTheFirstQueryStopsAfterOneRow)
{
    for (const CFamily& family : RowFamilies()) {
        SCOPED_TRACE(family.pszName);
        CImage image;
        image.Create(6, 5, 0);
        FillPhotoLike(image);
        // The effects work in place, so the unchanged picture is copied first to find the rows
        // that were touched.
        const CImage before(image);
        auto pEffect = family.fnMake();
        CStepCounter counter(1);
        pEffect->SetProgress(&counter);
        EXPECT_FALSE(pEffect->Apply(&image, nullptr));
        EXPECT_EQ(counter.m_nSteps, 1);
        // One query for one step also fixes the order: the effect must call Step before it asks. A
        // query made first would see 0 steps, answer FALSE and need a second one.
        EXPECT_EQ(counter.m_nQueries, 1);
        // The first row done is the bottom one in memory order, the top one
        // for the effects that address pixels from the top.
        EXPECT_EQ(ChangedRows(image, before), std::vector<int>{family.bTopRowFirst ? 0 : 4});
    }
}

TEST_F(ProgressTest, StepsMatchTheStepCountAndNothingCancelsWithoutAReceiver)
{
    for (const CFamily& family : RowFamilies()) {
        SCOPED_TRACE(family.pszName);
        for (int nSign : {1, -1}) {
            CImage image;
            image.Create(640, 480, 90);
            // Turns the picture top-down on the second round; the number of steps must not depend
            // on the sign of the height.
            image.GetInfo()->bmiHeader.biHeight *= nSign;
            auto pEffect = family.fnMake();
            // Antique reports two steps per row, 2 * 480 = 960. The std::string makes this a
            // comparison of text and not of pointers.
            const int nExpected = family.pszName == std::string("Antique") ? 960 : 480;
            EXPECT_EQ(pEffect->GetStepCount(&image), nExpected);
            CStepCounter counter;
            pEffect->SetProgress(&counter);
            EXPECT_TRUE(pEffect->Apply(&image, nullptr));
            EXPECT_EQ(counter.m_nSteps, nExpected);
            // Without a receiver there is nobody to ask, so Apply must run to the end and return
            // TRUE.
            pEffect->SetProgress(nullptr);
            EXPECT_TRUE(pEffect->Apply(&image, nullptr));
        }
    }
}

TEST_F(ProgressTest, EveryFamilyAcceptsEmptyPictures)
{
    for (const CFamily& family : RowFamilies()) {
        SCOPED_TRACE(family.pszName);
        // Either side may be 0 on its own: rows without pixels and columns without rows are
        // different paths through the loops. 1 x 1 is the smallest picture with a pixel.
        for (auto [nWidth, nHeight] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}, std::pair{1, 1}}) {
            CImage image;
            ASSERT_TRUE(image.Create(nWidth, nHeight, 7));
            auto pEffect = family.fnMake();
            EXPECT_TRUE(pEffect->Apply(&image, nullptr)) << nWidth << "x" << nHeight;
        }
    }
}

} // namespace
