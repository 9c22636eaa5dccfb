// The whole catalogue over one small generated picture at a frozen clock,
// compared with committed golden pictures. PIXSAV_UPDATE_GOLDEN=1 rewrites
// them; a mismatch saves expected | actual side by side in the temp dir.
#include "effects/catalogue.h"
#include "platform/clock/clock.h"
#include "platform/files/file.h"
#include "resources/module.h"
#include "tests/effects/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// The golden pictures hold for this size and this moment only: after a change to any of the three
// constants they have to be rewritten.
constexpr std::time_t kFrozenTime = 1700000000;

bool UpdateGolden()
{
    const char* psz = std::getenv("PIXSAV_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites; an unset variable, 0 or true leaves the comparison on.
    return psz != nullptr && std::string(psz) == "1";
}

std::string GoldenPath(const std::string& strName)
{
    return std::string(PIXSAV_GOLDEN_DIR) + "/" + strName + ".bmp";
}

// Returns the outcome instead of asserting, so that CheckGolden can add the path to its message.
bool WriteBitmap(CImage& image, const std::string& strPath)
{
    CFile file;
    if (!file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite))
        return false;
    const BOOL bWritten = image.Write(file);
    file.Close();
    return bWritten == TRUE;
}

// Expected on the left, actual on the right, a grey bar between.
std::string SaveSideBySide(const CImage& expected, CImage& actual, const std::string& strName)
{
    // For two pictures of 64 x 48 this gives 64 + 4 + 64 = 132 columns, with the actual picture
    // starting at column 68.
    const int nWidth = expected.GetWidth() + 4 + actual.GetWidth();
    const int nHeight = std::max(expected.GetHeight(), actual.GetHeight());
    CImage both;
    // The fill value 128 supplies the grey bar, and also the area below the shorter picture if the
    // heights differ.
    both.Create(nWidth, nHeight, 128);
    for (int y = 0; y < expected.GetHeight(); ++y)
        for (int x = 0; x < expected.GetWidth(); ++x)
            both.SetPixel(x, y, expected.GetPixel(x, y));
    for (int y = 0; y < actual.GetHeight(); ++y)
        for (int x = 0; x < actual.GetWidth(); ++x)
            both.SetPixel(expected.GetWidth() + 4 + x, y, actual.GetPixel(x, y));
    const std::string strPath =
        (std::filesystem::temp_directory_path() / ("pixsav-golden-" + strName + "-expected-actual.bmp")).string();
    WriteBitmap(both, strPath);
    return strPath;
}

// Compares with the golden picture of that name (or rewrites it).
void CheckGolden(CImage& actual, const std::string& strName)
{
    const std::string strPath = GoldenPath(strName);
    // Nothing is compared in this mode; of the picture checks only the repeated application in
    // EveryEffectGivesItsGoldenPicture still tests anything.
    if (UpdateGolden()) {
        ASSERT_TRUE(WriteBitmap(actual, strPath)) << strPath;
        return;
    }
    CImage expected;
    // A missing picture ends this function only, so the test goes on to the remaining effects.
    ASSERT_TRUE(expected.Load(strPath.c_str()))
        << "missing golden picture " << strPath << " (PIXSAV_UPDATE_GOLDEN=1 writes it)";
    if (!SamePixels(expected, actual)) {
        int nDiffering = 0;
        // Counts within the area both pictures share, so that the coordinates are valid in each.
        // Rows or columns that only one of them has are not in the number.
        for (int y = 0; y < std::min(expected.GetHeight(), actual.GetHeight()); ++y)
            for (int x = 0; x < std::min(expected.GetWidth(), actual.GetWidth()); ++x)
                nDiffering += expected.GetPixel(x, y) != actual.GetPixel(x, y) ? 1 : 0;
        // Not fatal: one run reports every effect that differs and saves a pair of pictures for
        // each.
        ADD_FAILURE() << strName << ": " << nDiffering << " pixels differ; expected | actual saved in "
                      << SaveSideBySide(expected, actual, strName);
    }
}

class GoldenCatalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetResourceHandle(GetPixsavModule());
        FreezeCalendarClock(kFrozenTime);
    }
    // Runs after a failed assertion too, so the frozen clock can't leak into other tests of the
    // process.
    void TearDown() override { UnfreezeCalendarClock(); }
};

TEST_F(GoldenCatalogue, CaptionsInSlideOrder)
{
    const auto catalogue = CreateEffectCatalogue();
    const std::vector<std::string> expected = {"Jigsaw Puzzle",   "Mural",         "Page Curl",
                                               "Circle Swirl",    "Paint Stroke",  "Antique",
                                               "Color Quadrants", "Impressionism", "Colored Chalk"};
    // Must hold before the loop, which indexes the catalogue by the expected list. The order
    // matters beyond the captions: golden files are numbered by position, so effect-2 is the Page
    // Curl picture.
    ASSERT_EQ(catalogue.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(catalogue[i]->GetName(), expected[i]) << "effect " << i;
}

TEST_F(GoldenCatalogue, EveryEffectGivesItsGoldenPicture)
{
    CImage source;
    source.Create(kWidth, kHeight, 0);
    FillPhotoLike(source);
    // Checked first to tell a changed source from a changed effect: if the generated input
    // differs, this fails as well.
    CheckGolden(source, "input");

    const auto catalogue = CreateEffectCatalogue();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(catalogue[i]->GetName());
        CImage picture(source);
        EXPECT_TRUE(catalogue[i]->Apply(&picture, nullptr));
        CheckGolden(picture, "effect-" + std::to_string(i));
        // Applying again to a fresh copy gives the same picture: nothing
        // carries over from one slide to the next.
        CImage again(source);
        // Uses the same effect object as before, so state kept from the first application would
        // show as a difference.
        catalogue[i]->Apply(&again, nullptr);
        EXPECT_TRUE(SamePixels(picture, again));
    }
}

} // namespace
