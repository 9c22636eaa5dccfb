// The texture effect: the change per texel, tiling, sources of the texture
// and the disc prompt.
#include "effects/texture.h"
#include "platform/files/file.h"
#include "tests/effects/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

// Exposes the walk over a given texture, and records disc prompts.
class CTestTexture : public CTextureEffect {
public:
    using CTextureEffect::ApplyTexture;
    // Records the text before calling the hook, so the hook sees a count that includes the prompt
    // being shown; the disc test relies on this.
    void ShowDiscPrompt(const CString& strText) const override
    {
        m_prompts.push_back(strText);
        if (m_fnOnPrompt)
            m_fnOnPrompt();
    }
    // mutable because the overridden method is const.
    mutable std::vector<CString> m_prompts;
    std::function<void()> m_fnOnPrompt;
};

// Serves as picture and as texture: a texture of one pixel gives its texel to every pixel of the
// picture.
CImage OnePixel(COLORREF cr)
{
    CImage image;
    image.Create(1, 1, 0);
    image.SetPixel(0, 0, cr);
    return image;
}

std::string TempPath(const char* pszName)
{
    return (std::filesystem::temp_directory_path() / ("pixsav-texture-" + std::to_string(getpid()) + "-" + pszName))
        .string();
}

void WriteBitmap(CImage& image, const std::string& strPath)
{
    CFile file;
    ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(image.Write(file));
    // Closed before returning, since callers hand the path to an effect or ask for the file's size
    // straight afterwards.
    file.Close();
}

TEST(Texture, ChangeFollowsTheTexelBrightness)
{
    // a = trunc(s / 3 - 127.5) for s = R + G + B of the texel.
    struct {
        // The cast cuts towards zero, so the sums 380 to 385 all leave the picture alone: 380 / 3
        // - 127.5 = -0.83 becomes 0, while 379 gives -1.17, thus -1, and 386 gives 1.17, thus +1.
        // The rows below sit on both sides of these borders.
        COLORREF crTexel;
        COLORREF crIn;
        COLORREF crOut;
    } const cases[] = {
        {RGB(128, 128, 128), RGB(12, 130, 250), RGB(12, 130, 250)},  // s 384: 0
        {RGB(255, 255, 255), RGB(100, 0, 200), RGB(227, 127, 255)},  // s 765: +127, clamped
        {RGB(0, 0, 0), RGB(100, 200, 127), RGB(0, 73, 0)},           // s 0: -127, clamped
        {RGB(255, 255, 254), RGB(250, 10, 128), RGB(255, 137, 255)}, // s 764: +127
        {RGB(119, 119, 119), RGB(50, 50, 50), RGB(42, 42, 42)},      // s 357, the puzzle's flat grey: -8
        {RGB(126, 127, 127), RGB(50, 50, 50), RGB(50, 50, 50)},      // s 380: 0
        {RGB(128, 128, 129), RGB(50, 50, 50), RGB(50, 50, 50)},      // s 385: 0
        {RGB(127, 127, 125), RGB(50, 50, 50), RGB(49, 49, 49)},      // s 379: -1
        {RGB(129, 129, 128), RGB(50, 50, 50), RGB(51, 51, 51)},      // s 386: +1
        {RGB(0, 0, 1), RGB(200, 200, 200), RGB(73, 73, 73)},         // s 1: -127
        {RGB(1, 1, 0), RGB(200, 200, 200), RGB(74, 74, 74)},         // s 2: -126
    };
    for (const auto& c : cases) {
        CImage picture = OnePixel(c.crIn);
        CTestTexture effect;
        ASSERT_TRUE(effect.ApplyTexture(&picture, OnePixel(c.crTexel), CEffectRun{}));
        // Each channel is clamped by itself: under +127, (100, 0, 200) becomes (227, 127, 255),
        // where only the last one hits the limit.
        EXPECT_EQ(picture.GetPixel(0, 0), c.crOut) << std::hex << "texel " << c.crTexel;
    }
}

TEST(Texture, TilesFromTheTopLeftCorner)
{
    // A 3 x 2 texture over a 7 x 5 picture: pixel (x, y) takes texel
    // (x mod 3, y mod 2), rows counted from the top of both pictures.
    CImage texture;
    // Neither 7 nor 5 is a multiple of the texture's size, so the last tile is cut off in both
    // directions: column 6 takes texel column 0 again and row 4 takes texel row 0.
    texture.Create(3, 2, 0);
    const int values[2][3] = {{0, 60, 128}, {200, 255, 100}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            texture.SetPixel(x, y, RGB(values[y][x], values[y][x], values[y][x]));
    for (bool bTopDown : {false, true}) {
        CImage picture;
        picture.Create(7, 5, 128);
        // A negative height marks the rows as stored from the top down. The picture is one flat
        // grey, so changing the sign afterwards does not alter what it shows.
        if (bTopDown)
            picture.GetInfo()->bmiHeader.biHeight = -5;
        CTestTexture effect;
        ASSERT_TRUE(effect.ApplyTexture(&picture, texture, CEffectRun{}));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const int s = 3 * values[y % 2][x % 3];
                // The texels are grey, so the sum is three times the value: 60 gives 180, a change
                // of -67 and a result of 61. Over all six values the result stays within 1 to 255,
                // which is why no clamp is needed here.
                const int nExpected = 128 + static_cast<int>((s * (1.0 / 765) - 0.5) * 255);
                // A top-down picture's row y from the top is memory row y.
                const BYTE* p = bTopDown ? picture.GetBits() + y * picture.GetRowBytes() + 3 * x
                                         : picture.GetPixelAddress(x, y);
                // Bytes lie in the order blue, green, red, so these two checks cover the first and
                // last channel of the pixel.
                EXPECT_EQ(p[0], nExpected) << x << "," << y << (bTopDown ? " top-down" : "");
                EXPECT_EQ(p[2], nExpected);
            }
    }
}

TEST(Texture, EveryRowLengthFollowsThePerPixelRule)
{
    // Rows are processed in 16-byte pieces and a byte-wise tail:
    // widths 1..24 cover every split; a texture of extremes clamps both ways.
    CImage texture;
    // Five texels are 15 bytes, one less than a 16-byte piece, so successive pieces begin at
    // different places within the tile.
    texture.Create(5, 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Red and blue add up to 255, so a texel's sum is 255 + (3v mod 256), between 255 and
            // 510, and the change lies between -42 and +42.
            const int v = (x * 97 + y * 41) % 256;
            texture.SetPixel(x, y, RGB(v, (v * 3) % 256, 255 - v));
        }
    // At three bytes a pixel, widths up to 5 are tail only, 6 is one piece and 2 bytes, 16 is
    // exactly three pieces with no tail, and 24 is four pieces and 8 bytes.
    for (int nWidth = 1; nWidth <= 24; ++nWidth) {
        CImage picture;
        picture.Create(nWidth, 4, 0);
        FillPhotoLike(picture);
        // Puts channels close to 0 and 255 into row 1, where even a small change can reach a
        // limit; even and odd columns get different colours.
        for (int x = 0; x < nWidth; x += 3)
            picture.SetPixel(x, 1, x % 2 ? RGB(255, 250, 5) : RGB(0, 3, 251));
        // ApplyTexture works in place, so the expected values must come from a copy taken
        // beforehand.
        const CImage before(picture);
        CTestTexture effect;
        ASSERT_TRUE(effect.ApplyTexture(&picture, texture, CEffectRun{}));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < nWidth; ++x) {
                const COLORREF crTexel = texture.GetPixel(x % 5, y % 3);
                const int s = GetRValue(crTexel) + GetGValue(crTexel) + GetBValue(crTexel);
                // Worked out here from the texel's sum rather than taken from the effect's own
                // helper, so the two are independent.
                const int a = static_cast<int>((s * (1.0 / 765) - 0.5) * 255);
                const COLORREF cr = before.GetPixel(x, y);
                auto add = [a](int v) { return std::clamp(v + a, 0, 255); };
                ASSERT_EQ(picture.GetPixel(x, y), RGB(add(GetRValue(cr)), add(GetGValue(cr)), add(GetBValue(cr))))
                    << "width " << nWidth << " at " << x << "," << y;
            }
    }
}

TEST(Texture, TextureWithoutColumnsOrRowsLeavesThePicture)
{
    // Each size has one side of zero, for which taking a position modulo the texture's size would
    // divide by zero.
    for (auto [nWidth, nHeight] : {std::pair{0, 4}, std::pair{4, 0}}) {
        CImage texture;
        ASSERT_TRUE(texture.Create(nWidth, nHeight, 0));
        CImage picture;
        picture.Create(5, 4, 0);
        FillPhotoLike(picture);
        const CImage before(picture);
        CTestTexture effect;
        CStepCounter counter;
        EXPECT_TRUE(effect.ApplyTexture(&picture, texture, CEffectRun{&counter}));
        EXPECT_TRUE(SamePixels(picture, before));
        // Progress still advances once for each of the picture's four rows, so a receiver sees the
        // run completed although nothing was painted.
        EXPECT_EQ(counter.m_nSteps, 4);
    }
}

TEST(Texture, NoResourceAndNoPathIsTheWhiteDefaultWithoutAPrompt)
{
    CImage picture;
    picture.Create(20, 20, 0);
    FillColor(picture, RGB(0, 100, 200));
    CTestTexture effect;
    EXPECT_EQ(effect.GetName(), "Texture");
    ASSERT_TRUE(effect.Apply(&picture, nullptr));
    EXPECT_TRUE(effect.m_prompts.empty());
    // The default texture has the sum 765 everywhere, a change of +127: 0, 100 and 200 become 127,
    // 227 and 255 after clamping. The last pixel is read, to show that the texture covers the
    // whole picture.
    EXPECT_EQ(picture.GetPixel(19, 19), RGB(127, 227, 255));
}

TEST(Texture, ATextureFileIsLoadedAtEveryApplication)
{
    const std::string strPath = TempPath("file.bmp");
    CImage texture;
    texture.Create(2, 1, 0);
    // Texel 0 keeps the black that Create filled in, so the two texels pull in opposite
    // directions: 128 - 127 = 1 and 128 + 127 = 255. Pixel 2 wraps round to texel 0.
    texture.SetPixel(1, 0, RGB(255, 255, 255));
    WriteBitmap(texture, strPath);

    CTestTexture effect;
    effect.SetTexturePath(strPath);
    CImage picture;
    picture.Create(3, 1, 128);
    ASSERT_TRUE(effect.Apply(&picture, nullptr));
    EXPECT_TRUE(effect.m_prompts.empty());
    EXPECT_EQ(picture.GetPixel(0, 0), RGB(1, 1, 1));
    EXPECT_EQ(picture.GetPixel(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(picture.GetPixel(2, 0), RGB(1, 1, 1));

    // A new file at the same path is used by the next application.
    texture.SetPixel(0, 0, RGB(128, 128, 128));
    WriteBitmap(texture, strPath);
    // The picture is made anew because the first run changed it. Grey 128 has a change of 0, so
    // 128 remains; a texture kept from the first run would give 1.
    picture.Create(1, 1, 128);
    effect.Apply(&picture, nullptr);
    EXPECT_EQ(picture.GetPixel(0, 0), RGB(128, 128, 128));
    std::filesystem::remove(strPath);
}

TEST(Texture, PromptsForTheDiscUntilTheFileIsThere)
{
    const std::string strPath = TempPath("disc.bmp");
    // A file left at this path would be found at once, and no prompt would come.
    std::filesystem::remove(strPath);
    CTestTexture effect;
    effect.SetTexturePath(strPath);
    // Plays the user who inserts the disc at the third request. The effect asks again as long as
    // the file is missing, so the hook must create it at some point for Apply to return.
    effect.m_fnOnPrompt = [&] {
        if (effect.m_prompts.size() == 3) {
            CImage black;
            black.Create(1, 1, 0);
            WriteBitmap(black, strPath);
        }
    };
    CImage picture;
    picture.Create(2, 2, 200);
    ASSERT_TRUE(effect.Apply(&picture, nullptr));
    // An ASSERT, because the next check reads the first element. Exactly three prompts shows that
    // the file is looked for again after each one.
    ASSERT_EQ(effect.m_prompts.size(), 3u);
    // Our paths have no drive part.
    EXPECT_EQ(effect.m_prompts[0], "Please insert the Pixwell CD-ROM in drive ");
    EXPECT_EQ(picture.GetPixel(1, 1), RGB(73, 73, 73));
    std::filesystem::remove(strPath);
}

TEST(Texture, AResourceIdWinsOverThePath)
{
    CImage bitmap;
    bitmap.Create(1, 1, 0); // black: -127
    const std::string strPath = TempPath("resource.bmp");
    WriteBitmap(bitmap, strPath);
    // Writing a bitmap and reading it back is how the test gets a complete bitmap file, headers
    // included, as bytes in memory to serve as the resource.
    std::vector<BYTE> bytes(std::filesystem::file_size(strPath));
    {
        CFile file;
        ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeRead));
        ASSERT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    }
    // Removed before the effect runs, so the black texture can come only from the resource.
    std::filesystem::remove(strPath);
    // The scope is given a pointer into bytes, which is declared earlier and therefore outlives
    // it.
    CResourceScope resources({{501, "BITMAP", bytes.data(), bytes.size()}});

    CTestTexture effect;
    // This path can never be opened, so an effect that tried it would prompt, and the check for an
    // empty prompt list would notice.
    effect.SetTexturePath("/nonexistent/texture.bmp");
    EXPECT_TRUE(effect.SetTextureResource(501));
    effect.SetName("Renamed");
    CImage picture;
    picture.Create(2, 2, 200);
    ASSERT_TRUE(effect.Apply(&picture, nullptr));
    EXPECT_TRUE(effect.m_prompts.empty());
    // 200 - 127 = 73, the change for the black resource; neither the path set before it nor the
    // new name set after it has any influence.
    EXPECT_EQ(picture.GetPixel(0, 0), RGB(73, 73, 73));

    // Another texture effect keeps its own texture (here the missing
    // resource 502: the white default).
    CTestTexture other;
    other.SetTextureResource(502);
    picture.Create(2, 2, 100);
    other.Apply(&picture, nullptr);
    // 100 + 127 = 227 comes from white. Had the first effect's black texture been shared, the
    // result would be 0.
    EXPECT_EQ(picture.GetPixel(0, 0), RGB(227, 227, 227));
}

} // namespace
