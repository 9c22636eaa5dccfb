// The colour blend and antialiased lines drawn straight into pictures, with
// pixel values worked out by hand from the fixed-point accumulator.
#include "image/color.h"
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ImageColor, BlendMovesEachChannelAndRoundsDown)
{
    struct Case {
        int v, t, weight, expected;
    };
    const Case cases[] = {{200, 100, 128, 150}, {100, 200, 255, 199}, {100, 200, 0, 100}, {0, 255, 255, 254},
                          {255, 0, 1, 254},     {10, 9, 128, 9},      {9, 10, 128, 9},    {7, 7, 255, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " toward " << c.t << " by " << c.weight);
        // Each channel alone, with the other two at rest, then all three.
        for (int channel = 0; channel < 4; ++channel) {
            int v[3] = {50, 60, 70}, t[3] = {50, 60, 70}, e[3] = {50, 60, 70};
            for (int k = 0; k < 3; ++k)
                if (channel == k || channel == 3) {
                    v[k] = c.v;
                    t[k] = c.t;
                    e[k] = c.expected;
                }
            CColor color(RGB(v[0], v[1], v[2]));
            color.Blend(CColor(RGB(t[0], t[1], t[2])), c.weight);
            EXPECT_EQ(static_cast<COLORREF>(color), RGB(e[0], e[1], e[2])) << channel;
        }
    }
}

// Grey levels of a picture's pixels, one string row per picture row.
std::vector<std::vector<int>> Channel(const CImage& image, int shift)
{
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::vector<int> row;
        for (int x = 0; x < image.GetWidth(); ++x)
            row.push_back(static_cast<int>((image.GetPixel(x, y) >> shift) & 0xFF));
        rows.push_back(row);
    }
    return rows;
}

using Grid = std::vector<std::vector<int>>;

TEST(ImageSmoothLine, HandWorkedPixelValues)
{
    struct Case {
        const char* name;
        int w, h, x0, y0, x1, y1;
        Grid expected;
    };
    const Case cases[] = {
        {"shallow", 5, 2, 0, 0, 4, 1, {{255, 190, 126, 62, 0}, {0, 63, 127, 191, 255}}},
        {"steep", 2, 4, 0, 0, 1, 3, {{255, 0}, {169, 84}, {84, 169}, {0, 255}}},
        {"single point",
         4,
         7,
         2,
         5,
         2,
         5,
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 0}}},
        {"horizontal leftward", 4, 1, 3, 0, 1, 0, {{0, 255, 255, 255}}},
        {"vertical", 1, 3, 0, 0, 0, 2, {{255}, {255}, {255}}},
        {"diagonal", 3, 3, 2, 0, 0, 2, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        ASSERT_TRUE(image.Create(c.w, c.h, 0));
        DrawSmoothLine(&image, c.x0, c.y0, c.x1, c.y1, CColor(RGB(255, 255, 255)));
        for (int shift : {0, 8, 16})
            EXPECT_EQ(Channel(image, shift), c.expected) << shift;
    }
}

TEST(ImageSmoothLine, RedLineRunningUpLeftTouchesOnlyRed)
{
    CImage image;
    ASSERT_TRUE(image.Create(4, 3, 0));
    DrawSmoothLine(&image, 3, 0, 0, 2, CColor(RGB(255, 0, 0)));
    EXPECT_EQ(Channel(image, 0), (Grid{{0, 0, 84, 255}, {0, 169, 169, 0}, {255, 84, 0, 0}}));
    EXPECT_EQ(Channel(image, 8), Grid(3, std::vector<int>(4, 0)));
    EXPECT_EQ(Channel(image, 16), Grid(3, std::vector<int>(4, 0)));
}

TEST(ImageSmoothLine, EndpointOrderDoesNotMatter)
{
    CImage a, b;
    ASSERT_TRUE(a.Create(6, 4, 30));
    ASSERT_TRUE(b.Create(6, 4, 30));
    DrawSmoothLine(&a, 0, 3, 5, 0, CColor(RGB(200, 100, 0)));
    DrawSmoothLine(&b, 5, 0, 0, 3, CColor(RGB(200, 100, 0)));
    EXPECT_EQ(Channel(a, 0), Channel(b, 0));
    EXPECT_EQ(Channel(a, 8), Channel(b, 8));
    EXPECT_NE(Channel(a, 0), Channel(b, 16)); // the line is there at all
}

TEST(ImageSmoothLine, BlendsWithWhatIsAlreadyThere)
{
    CImage image;
    ASSERT_TRUE(image.Create(5, 2, 100));
    DrawSmoothLine(&image, 0, 0, 4, 1, CColor(RGB(200, 200, 200)));
    // Row 0 column 1: weight 255 - 64 toward 200 from 100.
    EXPECT_EQ(image.GetPixel(1, 0) & 0xFF, static_cast<COLORREF>(100 + ((100 * 191) >> 8)));
    EXPECT_EQ(image.GetPixel(4, 0) & 0xFF, 100u);
    EXPECT_EQ(image.GetPixel(4, 1) & 0xFF, 200u);
}

TEST(ImageSmoothLine, PixelsOutsideThePictureAreSkipped)
{
    CImage image;
    ASSERT_TRUE(image.Create(4, 4, 0));
    CImage guard(image);
    // Ends far outside on every side; the in-between blends reach the edge
    // columns and rows too.
    DrawSmoothLine(&image, -10, -3, 13, 7, CColor(RGB(255, 255, 255)));
    DrawSmoothLine(&image, 2, -50, 3, 60, CColor(RGB(255, 255, 255)));
    DrawSmoothLine(&image, -5, 2, 9, 2, CColor(RGB(255, 255, 255)));
    DrawSmoothLine(&image, 4, 0, 4, 3, CColor(RGB(255, 255, 255)));
    // Something inside was drawn; nothing outside was (ASan would see it).
    EXPECT_EQ(image.GetPixel(0, 2), RGB(255, 255, 255));
    EXPECT_NE(std::memcmp(image.GetBits(), guard.GetBits(), image.GetPixelArraySize()), 0);
}

TEST(ImageSmoothLine, VeryLongSteepLineStaysInItsColumn)
{
    CImage image;
    ASSERT_TRUE(image.Create(3, 70000, 0));
    DrawSmoothLine(&image, 0, 0, 1, 69999, CColor(RGB(255, 255, 255)));
    // The accumulator step rounds to zero: the line holds column 0 (blended
    // with weight 255) until its last pixel and never moves sideways.
    EXPECT_EQ(image.GetPixel(0, 0), RGB(255, 255, 255));
    for (int y = 1; y < 69999; ++y) {
        ASSERT_EQ(image.GetPixel(0, y), RGB(254, 254, 254)) << y;
        ASSERT_EQ(image.GetPixel(1, y), 0u) << y;
        ASSERT_EQ(image.GetPixel(2, y), 0u) << y;
    }
    EXPECT_EQ(image.GetPixel(1, 69999), RGB(255, 255, 255));
}

} // namespace
