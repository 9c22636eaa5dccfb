// pixsav-render end to end: the settings stored in a private registry, the
// tool run on them, and show.txt, the tick pictures and the frames checked.
#include "image/image.h"
#include "platform/registry/registry.h"
#include "settings/registry_access.h"
#include "tests/common/picture_file.h"
#include "tests/show/show_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the pixsav-render program as a child process and judges it by its exit status and the files
// it leaves behind. A test writes pictures under the private root, stores settings that name them,
// calls the tool through the shell and then reads back show.txt and the bitmaps. The registry and
// the output directory are the only link between test and tool, so pictures and settings must be
// in place before the tool starts. The caption and line tables are in show order, because
// expectations index them by tick number modulo table length.
const char* const kCaptions[] = {"Jigsaw Puzzle", "Mural",           "Page Curl",     "Circle Swirl", "Paint Stroke",
                                 "Antique",       "Color Quadrants", "Impressionism", "Colored Chalk"};
const char* const kLines[] = {"Now anyone can create thousands of photo effects just like the professionals...",
                              "with Pixwell.", "Call Corvale Software at (800) 555-0142 to order...",
                              ("or order online at " PIXSAV_WEB_ADDRESS)};
const char* const kKey = "SOFTWARE\\Corvale Software\\PixSav\\Config";

class RenderTest : public testing::Test {
protected:
    // The private configuration must exist before any setting or picture is written, since both go
    // under its root. The output directory is only named here, not created.
    void SetUp() override
    {
        m_pConfig = std::make_unique<CPrivateConfig>();
        m_strOut = m_pConfig->Root() + "/out";
    }

    // The gradient makes neighbouring pixels differ, and the constant blue of 160 keeps each pixel
    // from being black. Red stays within a byte up to x = 71 (40 + 213 = 253) and green up to y =
    // 82 (90 + 164 = 254); larger pictures would wrap around.
    std::string WritePicture(const std::string& strName, int nWidth, int nHeight)
    {
        CImage image;
        image.Create(nWidth, nHeight, 0);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                image.SetPixel(x, y, RGB(40 + 3 * x, 90 + 2 * y, 160));
        return WritePictureFile(m_pConfig->Root() + "/" + strName, image);
    }
    // Picture values are numbered from 1, so two pictures become Image1 and Image2 with NumImages
    // 2. An empty list stores a count of 0 and no picture values.
    void StoreSettings(const std::vector<std::string>& pictures, DWORD bTransitions, DWORD bSound)
    {
        RegWriteDword(HKEY_CURRENT_USER, kKey, "Speed", 50);
        RegWriteDword(HKEY_CURRENT_USER, kKey, "EnableTransitions", bTransitions);
        RegWriteDword(HKEY_CURRENT_USER, kKey, "EnableSound", bSound);
        RegWriteDword(HKEY_CURRENT_USER, kKey, "NumImages", static_cast<DWORD>(pictures.size()));
        for (size_t i = 0; i < pictures.size(); ++i)
            RegWriteString(HKEY_CURRENT_USER, kKey, "Image" + std::to_string(i + 1), pictures[i]);
    }
    // The command passes through the shell unquoted, so paths and arguments must hold no spaces or
    // shell characters. A child that did not exit normally gives -1, which matches neither the 0
    // nor the 2 the tests expect. Error output goes to a file under the root, overwritten by each
    // call.
    int Render(const std::string& strArgs)
    {
        const std::string strCommand = std::string(PIXSAV_RENDER) + " " + strArgs + " 2>" + m_pConfig->Root() + "/err";
        const int nStatus = std::system(strCommand.c_str());
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    // Splits each line of show.txt at its tabs, keeping empty fields in the middle. A missing file
    // gives no lines, so the callers' check on the line count fails first.
    std::vector<std::vector<std::string>> ReadShow()
    {
        std::ifstream file(m_strOut + "/show.txt");
        std::vector<std::vector<std::string>> lines;
        std::string strLine;
        while (std::getline(file, strLine)) {
            std::vector<std::string> fields;
            std::stringstream stream(strLine);
            std::string strField;
            while (std::getline(stream, strField, '\t'))
                fields.push_back(strField);
            // getline yields nothing after a final tab, so an empty last field would be lost: "a"
            // and a tab would give one field instead of two.
            if (!strLine.empty() && strLine.back() == '\t')
                fields.push_back("");
            lines.push_back(fields);
        }
        return lines;
    }

    std::unique_ptr<CPrivateConfig> m_pConfig;
    std::string m_strOut;
};

TEST_F(RenderTest, TwoPicturesGoThroughTheNineEffectsWithTheTicksTransitionsAndLines)
{
    // Two pictures times nine effects make 18 slides, so 20 ticks run two ticks into the second
    // lap.
    StoreSettings({WritePicture("a.bmp", 12, 9), WritePicture("b.bmp", 9, 12)}, 1, 1);
    ASSERT_EQ(Render("--size 320x240 --ticks 20 --time 1000000000 --out " + m_strOut), 0);
    const auto lines = ReadShow();
    // Fatal on purpose: the loop below indexes the lines by tick.
    ASSERT_EQ(lines.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        const std::vector<std::string> expected = {std::to_string(k),     std::to_string(k % 18), kCaptions[k % 9],
                                                   std::to_string(k % 5), kLines[k % 4],          "yes"};
        EXPECT_EQ(lines[k], expected) << "tick " << k;
        // Tick numbers are padded to four digits: 7 becomes 0007 and 12 becomes 0012.
        EXPECT_TRUE(std::filesystem::exists(m_strOut + "/tick-" + std::string(4 - std::to_string(k).size(), '0') +
                                            std::to_string(k) + ".bmp"));
    }
    // The second lap (ticks 18, 19) shows the pictures processed in the first.
    CImage first;
    CImage again;
    ASSERT_TRUE(first.Load((m_strOut + "/tick-0000.bmp").c_str()));
    ASSERT_TRUE(again.Load((m_strOut + "/tick-0018.bmp").c_str()));
    ASSERT_EQ(first.GetWidth(), 320);
    // Tick 18 differs from tick 0 only in the promotional line (18 mod 4 = 2).
    int nDiffering = 0;
    // Starting at row 60 leaves out the top of the screen, where the promotional line is drawn.
    // Tick 0 uses transition 0 and tick 18 transition 3, so equality also shows that both end on
    // the same pixels.
    for (int y = 60; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            nDiffering += first.GetPixel(x, y) != again.GetPixel(x, y);
    EXPECT_EQ(nDiffering, 0);
}

TEST_F(RenderTest, NoLineBelowWidth320AndNoTransitionWhenTheyAreOff)
{
    // Width 319 is one below the limit. One picture still gives nine slides, so slide and caption
    // follow the tick number here.
    StoreSettings({WritePicture("a.bmp", 6, 6)}, 0, 0);
    ASSERT_EQ(Render("--size 319x200 --ticks 3 --out " + m_strOut), 0);
    const auto lines = ReadShow();
    ASSERT_EQ(lines.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(lines[k],
                  (std::vector<std::string>{std::to_string(k), std::to_string(k), kCaptions[k], "-", "", "no"}));
}

// The preview a settings program draws into: at 320 x 240 every promotional
// line and caption lies whole inside the window (nothing lit in the margins
// at its edges); at 160 x 120 the promotional band stays black and the
// captions still fit.
TEST_F(RenderTest, TheSmallestPreviewsKeepTheirTextInsideTheWindow)
{
    // Any pixel that isn't black counts as text below, so the picture must be small enough to stay
    // out of the text bands.
    StoreSettings({WritePicture("a.bmp", 12, 9)}, 0, 0);
    CImage probe;
    probe.Create(8, 8, 0);
    CFrameCountingDC dcProbe(&probe);
    // The bands are located by the measured height of a text line: the promotional line in the
    // second line from the top, the caption in the last one.
    const int lh = MeasureLineHeight(dcProbe, "Jigsaw Puzzle");
    for (const std::pair<int, int>& size : {std::pair{320, 240}, std::pair{160, 120}}) {
        const int nWidth = size.first;
        const int nHeight = size.second;
        const std::string strOut = m_strOut + "-" + std::to_string(nWidth);
        ASSERT_EQ(Render("--size " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                         " --ticks 9 --time 1000000000 --out " + strOut),
                  0);
        // Nine ticks cover all nine captions and all four promotional lines. The file name built
        // below has room for one digit only.
        for (int k = 0; k < 9; ++k) {
            CImage tick;
            ASSERT_TRUE(tick.Load((strOut + "/tick-000" + std::to_string(k) + ".bmp").c_str()));
            // Where the text of a band is lit, in columns.
            auto litColumns = [&](int y0, int y1) {
                // Starts inside out, left at the width and right at -1, so a dark band returns
                // left greater than right. The right edge is exclusive: a single lit pixel at x =
                // 5 gives 5 and 6.
                CRect rc(nWidth, 0, -1, 0);
                for (int y = y0; y < y1; ++y)
                    for (int x = 0; x < nWidth; ++x)
                        if (tick.GetPixel(x, y) != RGB(0, 0, 0)) {
                            rc.left = std::min<LONG>(rc.left, x);
                            rc.right = std::max<LONG>(rc.right, x + 1);
                        }
                return rc;
            };
            const CRect rcPromo = litColumns(lh, 2 * lh);
            const CRect rcCaption = litColumns(nHeight - lh, nHeight);
            if (nWidth >= 320) {
                // Must come before the margin checks, which an empty band would pass with left 320
                // and right -1.
                ASSERT_LT(rcPromo.left, rcPromo.right) << nWidth << ": no promotional line at tick " << k;
                EXPECT_GE(rcPromo.left, 2) << nWidth << ": tick " << k << " cut at the left";
                // At width 320 the last lit column may be 317, leaving two dark columns at the
                // edge.
                EXPECT_LE(rcPromo.right, nWidth - 2) << nWidth << ": tick " << k << " cut at the right";
            } else {
                EXPECT_GT(rcPromo.left, rcPromo.right) << nWidth << ": a promotional line at tick " << k;
            }
            ASSERT_LT(rcCaption.left, rcCaption.right) << nWidth << ": no caption at tick " << k;
            EXPECT_GE(rcCaption.left, 2) << nWidth << ": caption of tick " << k << " cut";
            EXPECT_LE(rcCaption.right, nWidth - 2) << nWidth << ": caption of tick " << k << " cut";
        }
    }
}

TEST_F(RenderTest, WithoutPicturesEveryTickIsTheText)
{
    // Transitions and sound are switched on, yet without pictures the log must report neither.
    StoreSettings({}, 1, 1);
    ASSERT_EQ(Render("--size 320x240 --ticks 2 --out " + m_strOut), 0);
    const auto lines = ReadShow();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"0", "-", "-", "-", "", "no"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"1", "-", "-", "-", "", "no"}));
}

TEST_F(RenderTest, AllFramesAreWrittenForEveryTransition)
{
    // A 64 x 48 picture sits at natural size in a 320 x 240 screen.
    StoreSettings({WritePicture("a.bmp", 64, 48)}, 1, 0);
    ASSERT_EQ(Render("--size 320x240 --ticks 5 --frames all --time 1000000000 --out " + m_strOut), 0);
    // Close 64 / 4 = 16 + 1, close 48 / 4 = 12 + 1, slide ceil(64 / 5) = 13 + 1
    // twice, zoom (dx 5, dy 4) 5 + 1.
    const int nExpected[] = {17, 13, 14, 14, 6};
    for (int k = 0; k < 5; ++k) {
        int nFrames = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_strOut)) {
            const std::string strName = entry.path().filename().string();
            // Counts names that begin with this prefix; including "-frame-" keeps the tick's own
            // picture out of the count.
            nFrames += strName.rfind("tick-000" + std::to_string(k) + "-frame-", 0) == 0;
        }
        EXPECT_EQ(nFrames, nExpected[k]) << "tick " << k;
    }
    // The last frame of a tick is the tick's screen.
    CImage last;
    CImage tick;
    // Frames count from 0, so the last of the six zoom frames is 0005.
    ASSERT_TRUE(last.Load((m_strOut + "/tick-0004-frame-0005.bmp").c_str()));
    ASSERT_TRUE(tick.Load((m_strOut + "/tick-0004.bmp").c_str()));
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 5)
            ASSERT_EQ(last.GetPixel(x, y), tick.GetPixel(x, y));
}

TEST_F(RenderTest, TheDemoShowsTheBuiltInPicturesAndLeavesTheSettingsAlone)
{
    const std::string strPicture = WritePicture("mine.bmp", 6, 6);
    StoreSettings({strPicture}, 0, 0);
    const std::string strRegistry = m_pConfig->Root() + "/user/pixsav/registry.reg";
    std::ifstream before(strRegistry, std::ios::binary);
    const std::string strBefore{std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()};
    // Without this, a registry file that could not be read would compare equal to itself at the
    // end.
    ASSERT_FALSE(strBefore.empty());
    const std::string strTmp = m_pConfig->Root() + "/tmp";
    std::filesystem::create_directories(strTmp);
    const std::string strSheet = m_pConfig->Root() + "/sheet.png";

    // An argument that is not an option is refused with 2, so the temporary directory has to be
    // passed through the environment instead.
    ASSERT_EQ(Render("--demo --size 200x150 --ticks 9 --time 1000000000 --contact-sheet " + strSheet + " --out " +
                     m_strOut + " TMPDIR=" + strTmp),
              2)
        << "options only";
    setenv("TMPDIR", strTmp.c_str(), 1);
    const int nExit = Render("--demo --size 200x150 --ticks 9 --time 1000000000 --contact-sheet " + strSheet +
                             " --out " + m_strOut);
    // Cleared before the status is checked, because a failing ASSERT returns at once and would
    // leave the variable set for later tests in this process.
    unsetenv("TMPDIR");
    ASSERT_EQ(nExit, 0);

    const auto lines = ReadShow();
    ASSERT_EQ(lines.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(lines[k][1], std::to_string(k));
        EXPECT_EQ(lines[k][2], kCaptions[k]);
    }
    // A PNG file, the extracted pictures gone, the stored settings as they were.
    std::ifstream sheet(strSheet, std::ios::binary);
    char signature[8] = {};
    sheet.read(signature, 8);
    // A PNG signature has the letters at bytes 1 to 3, after a non-text byte. The zeroed buffer
    // makes a missing or short file fail here.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_TRUE(std::filesystem::is_empty(strTmp));
    std::ifstream after(strRegistry, std::ios::binary);
    const std::string strAfter{std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()};
    EXPECT_EQ(strAfter, strBefore);
}

TEST_F(RenderTest, AnUnusableCommandLineIsRefused)
{
    // The first four leave out the size, give a zero width, leave out the ticks and leave out the
    // output directory; the next two give a value that can't be used.
    for (const char* pszArgs : {"--ticks 2 --out x", "--size 0x10 --ticks 2 --out x", "--size 10x10 --out x",
                                "--size 10x10 --ticks 2", "--size 10x10 --ticks two --out x",
                                "--size 10x10 --ticks 2 --frames some --out x", "--size 10x10 --ticks 2 --bogus"})
        EXPECT_EQ(Render(pszArgs), 2) << pszArgs;
}

} // namespace
