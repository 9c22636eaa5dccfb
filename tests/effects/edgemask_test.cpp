// The edge-mask effect: decoding hostile "EDGE" data, the stretch and
// interpolation of the mask, the blend, and our own artwork.
#include "effects/edgemask.h"
#include "resources/module.h"
#include "tests/effects/fixtures.h"

#include <gtest/gtest.h>

namespace {

// Three different channel values, so that a swap of red, green or blue in the blend would show.
constexpr COLORREF kEdge = RGB(10, 200, 30);

// One resource, current for the test's lifetime.
class CMaskScope {
public:
    // The resource entry keeps a pointer into m_data and does not copy the bytes. Members are
    // initialised in declaration order, so m_data must stay declared before m_resources; it is
    // then also destroyed after it.
    explicit CMaskScope(std::vector<BYTE> data, WORD nId = 700)
        : m_data(std::move(data)), m_resources({{nId, "EDGE", m_data.data(), m_data.size()}})
    {
    }

private:
    std::vector<BYTE> m_data;
    CResourceScope m_resources;
};

// The fitted mask of a picture, read back from the extra picture.
std::vector<int> FittedMask(const std::vector<BYTE>& resource, int nWidth, int nHeight)
{
    CMaskScope scope(resource);
    CEdgeMaskEffect effect;
    effect.SetMaskResource(700);
    CImage picture;
    picture.Create(nWidth, nHeight, 0);
    CImage extra;
    EXPECT_TRUE(effect.Apply(&picture, &extra));
    EXPECT_EQ(extra.GetWidth(), nWidth);
    EXPECT_EQ(extra.GetHeight(), nHeight);
    std::vector<int> values;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const COLORREF cr = extra.GetPixel(x, y);
            EXPECT_EQ(GetRValue(cr), GetBValue(cr));
            values.push_back(GetRValue(cr));
        }
    return values;
}

// A picture column x reads the mask at u = x * mask width / picture width, and rows work the same
// way. In "rising", x = 1 gives u = 0.5 and 0 + (200 * 127 >> 8) = 99. In "falling" the shift
// gives 200 - 100 = 100, where a division that rounds toward zero would give 101.
TEST(EdgeMask, InterpolatesBetweenMaskValuesAndClampsAtTheBorders)
{
    struct {
        const char* pszCase;
        int nMaskWidth;
        int nMaskHeight;
        std::vector<BYTE> mask;
        int nWidth;
        int nHeight;
        std::vector<int> expected;
    } const cases[] = {
        // u = 0, 0.5, 1, 1.5: D = 0, 127, 0, 127; the last column's ceil
        // would reach MW, so both samples are column 1.
        {"rising", 2, 1, {0, 200}, 4, 1, {0, 99, 200, 200}},
        // Negative differences shift toward minus infinity: -25400 >> 8 = -100.
        {"falling", 2, 1, {200, 0}, 4, 1, {200, 100, 0, 0}},
        {"vertical", 1, 2, {0, 200}, 1, 4, {0, 99, 200, 200}},
        // A one-pixel-wide picture samples only mask column 0.
        {"one column", 2, 1, {10, 250}, 1, 3, {10, 10, 10}},
        // A smaller picture samples a sparse grid: u = 0, 2 of a 4-wide mask.
        {"sparse", 4, 1, {1, 2, 3, 4}, 2, 1, {1, 3}},
        // Between rows: v = 0.5 gives E = 127; 155 * 127 >> 8 = 76.
        {"bilinear", 2, 2, {0, 100, 200, 255}, 2, 4, {0, 100, 99, 176, 200, 255, 200, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittedMask(MakeEdgeResource(c.nMaskWidth, c.nMaskHeight, "m", c.mask), c.nWidth, c.nHeight),
                  c.expected)
            << c.pszCase;
}

TEST(EdgeMask, BilinearWeightsAtQuarterSteps)
{
    // 2 x 2 mask over 4 x 4: u, v = 0, 0.5, 1, 1.5 -> weights 0 and 127.
    const std::vector<int> values = FittedMask(MakeEdgeResource(2, 2, "m", {0, 100, 200, 255}), 4, 4);
    // Row y = 1 (v = 0.5, E = 127), column x = 1 (u = 0.5, D = 127):
    // top = 0 + (100 * 127 >> 8) = 49, bottom = 200 + (55 * 127 >> 8) = 227,
    // a = 49 + ((178 * 127) >> 8) = 137.
    EXPECT_EQ(values[1 * 4 + 1], 137);
    // At u = v = 1.5 both neighbours are clamped to the last column and row, so the weights no
    // longer matter and the corner value comes out unchanged.
    EXPECT_EQ(values[3 * 4 + 3], 255);
    EXPECT_EQ(values[0], 0);
}

// The mask value is the share of the picture that is kept: 0 gives the pure edge colour and 255
// the untouched pixel.
TEST(EdgeMask, BlendsTheEdgeColourIntoThePicture)
{
    CImage source;
    source.Create(8, 3, 0);
    FillPhotoLike(source);
    struct {
        BYTE nValue;
        COLORREF crEdge;
    } const cases[] = {{255, kEdge}, {0, kEdge}, {254, RGB(0, 0, 0)}, {128, kEdge}};
    for (const auto& c : cases) {
        // A 1 x 1 mask stretches to one constant value, so every pixel is blended with the same
        // weight.
        CMaskScope scope(MakeEdgeResource(1, 1, "m", {c.nValue}));
        CEdgeMaskEffect effect;
        effect.SetMaskResource(700);
        effect.SetEdgeColor(c.crEdge);
        CImage picture(source);
        ASSERT_TRUE(effect.Apply(&picture, nullptr));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) {
                const COLORREF cr = source.GetPixel(x, y);
                COLORREF crExpected = 0;
                // 255 needs its own case because the shift divides by 256: for p = 200 and e = 10
                // the formula gives 10 + (190 * 255 >> 8) = 199, one less than the picture.
                if (c.nValue == 255) {
                    crExpected = cr; // bit for bit
                } else {
                    // p - e may be negative, and the shift then rounds downward. For p = 100, e =
                    // 200 and value 128 the result is 200 - 50 = 150.
                    auto blend = [&](int p, int e) { return e + (((p - e) * c.nValue) >> 8); };
                    crExpected = RGB(blend(GetRValue(cr), GetRValue(c.crEdge)),
                                     blend(GetGValue(cr), GetGValue(c.crEdge)),
                                     blend(GetBValue(cr), GetBValue(c.crEdge)));
                }
                ASSERT_EQ(picture.GetPixel(x, y), crExpected) << "value " << int(c.nValue) << " at " << x << "," << y;
            }
        if (c.nValue == 0) {
            EXPECT_EQ(picture.GetPixel(3, 1), c.crEdge);
        }
        if (c.nValue == 254) {
            // With a black edge the blend shrinks to p * 254 / 256, so the red of 90 in this
            // corner becomes 89.
            EXPECT_EQ(GetRValue(picture.GetPixel(0, 0)), GetRValue(source.GetPixel(0, 0)) * 254 / 256);
        }
    }
}

TEST(EdgeMask, DecodesRunsAcrossRowsWithEmptyAndRepeatedPairs)
{
    // 3 x 2: a run of 4 across the row end, a count-0 pair, two pairs of
    // the same value.
    const std::vector<BYTE> runs = {9, 4, 50, 0, 7, 1, 7, 1};
    CMaskScope scope(MakeEdgeResource(static_cast<std::uint32_t>(runs.size()), 3, 2, "Runs", runs));
    CEdgeMaskEffect effect;
    ASSERT_TRUE(effect.SetMaskResource(700));
    ASSERT_TRUE(effect.LoadMask());
    EXPECT_EQ(effect.GetMaskWidth(), 3);
    EXPECT_EQ(effect.GetMaskHeight(), 2);
    const int expected[2][3] = {{9, 9, 9}, {9, 7, 7}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(effect.GetMaskValue(x, y), expected[y][x]);
    // Freeing also resets the size, so a width of 0 goes together with no mask being loaded.
    effect.FreeMask();
    EXPECT_FALSE(effect.IsMaskLoaded());
    EXPECT_EQ(effect.GetMaskWidth(), 0);
}

TEST(EdgeMask, RefusesMalformedResourcesAndLeavesThePicture)
{
    // One pair of value 128 and count 6 fills 3 x 2 exactly, so each case below breaks just one
    // rule of an otherwise valid resource.
    const std::vector<BYTE> good = {128, 6};
    std::vector<BYTE> shortHeader = MakeEdgeResource(2, 3, 2, "Short", good);
    // The header takes 80 bytes, so 79 is the longest length that is still too short.
    shortHeader.resize(79);
    std::vector<BYTE> trailing = MakeEdgeResource(2, 3, 2, "Trailing", good);
    // The total must be exactly 80 + N: with N = 2 that is 82 bytes, and this makes 83.
    trailing.push_back(0);
    struct {
        const char* pszCase;
        // The run cases reach just past the end, with 7 values for 6 cells and 5 for 4. In the
        // "Huge" case the product of the sides does not fit in 32 bits, while a single pair can
        // cover at most 255 cells.
        std::vector<BYTE> data;
    } const cases[] = {
        {"shorter than the header", shortHeader},
        {"longer than 80 + N", trailing},
        {"N beyond the data", MakeEdgeResource(4, 3, 2, "Long", good)},
        {"odd N", MakeEdgeResource(3, 3, 2, "Odd", {128, 6, 1})},
        {"zero width", MakeEdgeResource(2, 0, 2, "Zero", good)},
        {"negative height", MakeEdgeResource(2, 3, -2, "Negative", good)},
        {"runs past the mask", MakeEdgeResource(4, 3, 2, "Past", {128, 6, 128, 1})},
        {"one run past the mask", MakeEdgeResource(2, 2, 2, "Past", {128, 5})},
        {"size the data cannot fill", MakeEdgeResource(2, 0x7FFFFFFF, 0x7FFFFFFF, "Huge", good)},
        {"no run data", MakeEdgeResource(0, 1, 1, "Empty", {})},
    };
    CImage source;
    source.Create(5, 4, 0);
    FillPhotoLike(source);
    for (const auto& c : cases) {
        CMaskScope scope(c.data);
        CEdgeMaskEffect effect;
        // Choosing a resource does not check its run data; the refusal comes from LoadMask.
        effect.SetMaskResource(700);
        EXPECT_FALSE(effect.LoadMask()) << c.pszCase;
        EXPECT_FALSE(effect.IsMaskLoaded()) << c.pszCase;
        CImage picture(source);
        CImage extra;
        // The extra picture gets a size other than the source's 5 x 4, so any attempt to fit it to
        // the picture would change its width.
        extra.Create(2, 2, 77);
        // TRUE means that the effect was not cancelled. A mask that cannot be loaded leaves both
        // pictures as they were but is not reported through this result.
        EXPECT_TRUE(effect.Apply(&picture, &extra)) << c.pszCase;
        EXPECT_TRUE(SamePixels(picture, source)) << c.pszCase;
        EXPECT_EQ(extra.GetWidth(), 2) << c.pszCase;
    }
}

TEST(EdgeMask, NoResourceChosenOrMissingLeavesThePicture)
{
    CImage source;
    source.Create(4, 4, 0);
    FillPhotoLike(source);
    CEdgeMaskEffect none;
    EXPECT_FALSE(none.LoadMask());
    CImage picture(source);
    EXPECT_TRUE(none.Apply(&picture, nullptr));
    EXPECT_TRUE(SamePixels(picture, source));

    // The module holds only resource 700, so asking for 701 fails and leaves the name empty.
    CMaskScope scope(MakeEdgeResource(1, 1, "Present", {0}));
    CEdgeMaskEffect missing;
    EXPECT_FALSE(missing.SetMaskResource(701));
    EXPECT_EQ(missing.GetName(), "");
    EXPECT_TRUE(missing.Apply(&picture, nullptr));
    EXPECT_TRUE(SamePixels(picture, source));
}

TEST(EdgeMask, NameComesFromTheHeaderAndRenamingDoesNotShow)
{
    CMaskScope scope(MakeEdgeResource(1, 1, "Circle Swirl", {0}));
    CEdgeMaskEffect effect;
    EXPECT_EQ(effect.GetName(), "");
    ASSERT_TRUE(effect.SetMaskResource(700));
    EXPECT_EQ(effect.GetName(), "Circle Swirl");
    // SetName has no visible effect, since GetName keeps returning the text read from the resource
    // header.
    effect.SetName("Paint Stroke");
    EXPECT_EQ(effect.GetName(), "Circle Swirl");
    // A failed choice keeps the name.
    EXPECT_FALSE(effect.SetMaskResource(999));
    EXPECT_EQ(effect.GetName(), "Circle Swirl");

    // 64 name bytes without a NUL give 64 characters; a resource shorter
    // than the header still gives what it has.
    const std::string strLong(64, 'N');
    std::vector<BYTE> full = MakeEdgeResource(1, 1, strLong, {0});
    // The name field starts at byte 16, so a cut to 20 bytes leaves four of its characters. That
    // is enough for a name but too short for LoadMask.
    std::vector<BYTE> cut(full.begin(), full.begin() + 20);
    {
        // The inner scope makes its own module current and puts the previous one back at the end
        // of the block. Scopes must therefore end in the reverse order of their creation.
        CMaskScope longScope(full, 701);
        CEdgeMaskEffect named;
        ASSERT_TRUE(named.SetMaskResource(701));
        EXPECT_EQ(named.GetName(), strLong);
    }
    CMaskScope cutScope(cut, 702);
    CEdgeMaskEffect shortName;
    ASSERT_TRUE(shortName.SetMaskResource(702));
    EXPECT_EQ(shortName.GetName(), "NNNN");
    EXPECT_FALSE(shortName.LoadMask());
}

TEST(EdgeMask, CancelFreesTheMaskAfterTheFirstRow)
{
    CMaskScope scope(MakeEdgeResource(1, 1, "m", {0}));
    CEdgeMaskEffect effect;
    effect.SetMaskResource(700);
    CImage picture;
    picture.Create(4, 3, 200);
    // A mask value of 0 paints the full edge colour, so a finished row is easy to tell from an
    // untouched one. The counter asks to cancel as soon as that row has been reported.
    CStepCounter counter(1);
    effect.SetProgress(&counter);
    EXPECT_FALSE(effect.Apply(&picture, nullptr));
    EXPECT_FALSE(effect.IsMaskLoaded());
    // The bottom row, first in memory, took the edge colour (white by default).
    EXPECT_EQ(picture.GetPixel(3, 2), RGB(255, 255, 255));
    EXPECT_EQ(counter.m_nSteps, 1);
    EXPECT_EQ(picture.GetPixel(0, 0), RGB(200, 200, 200));
}

class EdgeArtwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handle is global to the process, so the previous one is kept and put back in
        // TearDown. Otherwise later tests would look up their resources in the artwork module.
        m_hPrevious = AfxGetResourceHandle();
        AfxSetResourceHandle(GetPixsavModule());
    }
    void TearDown() override { AfxSetResourceHandle(m_hPrevious); }
    HINSTANCE m_hPrevious = nullptr;
};

TEST_F(EdgeArtwork, DecodesToTheStatedSizesNamesAndValues)
{
    struct {
        WORD nId;
        const char* pszName;
        int nWidth;
        int nHeight;
        int nGround; // the value around the shape
        bool bAny255;
    } const cases[] = {{133, "Circle Swirl", 350, 351, 2, false}, {134, "Paint Stroke", 385, 430, 0, true}};
    for (const auto& c : cases) {
        CEdgeMaskEffect effect;
        ASSERT_TRUE(effect.SetMaskResource(c.nId)) << c.nId;
        EXPECT_EQ(effect.GetName(), c.pszName);
        ASSERT_TRUE(effect.LoadMask());
        // Compared with the width check on the next line, the product also fixes the height.
        EXPECT_EQ(effect.GetMaskWidth() * effect.GetMaskHeight(), c.nWidth * c.nHeight);
        EXPECT_EQ(effect.GetMaskWidth(), c.nWidth);
        EXPECT_EQ(effect.GetMaskValue(0, 0), c.nGround);
        EXPECT_EQ(effect.GetMaskValue(c.nWidth - 1, c.nHeight - 1), c.nGround);
        // Scans the whole mask, because only the value 255 keeps a picture pixel bit for bit.
        bool bAny255 = false;
        for (int y = 0; y < c.nHeight; ++y)
            for (int x = 0; x < c.nWidth; ++x)
                bAny255 = bAny255 || effect.GetMaskValue(x, y) == 255;
        EXPECT_EQ(bAny255, c.bAny255);
    }
}

} // namespace
