// The photo engine through the slide's loader, as the show reads a list
// entry: photos made at test time by the fixture generator, each decoded
// upright in sRGB and fitted; bitmaps read as the bitmap reader reads them,
// without libvips; hostile photos refused by the allow-list or the budget.
#include "image/image.h"
#include "photo/decodebudget.h"
#include "photo/photodecoder.h"
#include "show/slidepicture.h"
#include "tests/common/run_program.h"
#include "tests/photo/photo_fixtures.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The channels are ints from 0 to 255, so the differences taken in Near() can go below zero.
struct CRgb {
    int r, g, b;
};
constexpr CRgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kGrey{128, 128, 128}, kBlack{0, 0, 0};

// Gives a test a scratch folder. Photo() writes a marker picture there and returns its path, while
// Path() only forms a name for files a test writes itself.
class PhotoEngineTest : public ::testing::Test {
protected:
    PhotoEngineTest()
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        m_dir = fs::path(::testing::TempDir()) / (std::string("pixsav-photo-") + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    ~PhotoEngineTest() override
    {
        // With an error_code, remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code error;
        fs::remove_all(m_dir, error);
    }
    std::string Photo(const std::string& name, EFixture format, int nWidth = 64, int nHeight = 48, int nOrientation = 1)
    {
        const std::string strPath = (m_dir / name).string();
        EXPECT_TRUE(SaveFixture(strPath, MakeMarkedPicture(nWidth, nHeight), format, nOrientation)) << name;
        return strPath;
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// A tolerance that checks only which primary leads: out of the printing
// gamut of a CMYK photo only the hue survives.
constexpr int kHueOnly = -1;

::testing::AssertionResult Near(const CImage& image, int x, int y, CRgb want, int nTolerance)
{
    // A COLORREF holds red in its lowest byte, then green, then blue.
    const COLORREF cr = image.GetPixel(x, y);
    const int r = static_cast<int>(cr & 0xFF), g = static_cast<int>((cr >> 8) & 0xFF),
              b = static_cast<int>((cr >> 16) & 0xFF);
    // In this mode a primary must lead both other channels by at least 5: for red, (200, 60, 50)
    // passes and (200, 198, 50) does not. For a grey the channels must lie within 30 of red, and
    // the brightness is not looked at.
    if (nTolerance == kHueOnly) {
        const int have[3] = {r, g, b}, wanted[3] = {want.r, want.g, want.b};
        const int nLead = static_cast<int>(std::max_element(wanted, wanted + 3) - wanted);
        bool bOk = true;
        for (int k = 0; k < 3; ++k) {
            if (want.r == want.g && want.g == want.b)
                bOk = bOk && std::abs(have[k] - have[0]) <= 30;
            else if (k != nLead)
                bOk = bOk && have[nLead] >= have[k] + 5;
        }
        if (bOk)
            return ::testing::AssertionSuccess();
    } else if (std::abs(r - want.r) <= nTolerance && std::abs(g - want.g) <= nTolerance &&
               std::abs(b - want.b) <= nTolerance) {
        return ::testing::AssertionSuccess();
    }
    // Both modes end here when the pixel does not match.
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << r << "," << g << "," << b
                                         << ", expected " << want.r << "," << want.g << "," << want.b;
}

// The marker picture upright: red, green and blue in three corners.
void ExpectUpright(const CImage& image, int nWidth, int nHeight, int nTolerance, CRgb bottomRight = kGrey)
{
    // These ASSERT_ checks leave this helper alone, not the calling test; they keep the pixel
    // checks below from running on a picture of the wrong size.
    ASSERT_EQ(image.GetBitCount(), 24);
    ASSERT_EQ(image.GetWidth(), nWidth);
    ASSERT_EQ(image.GetHeight(), nHeight);
    // An eighth of the side is the middle of a marker, which takes up a quarter. For 64 x 48 the
    // samples are at x 8 and 55 and y 6 and 41, well away from edges that lossy formats blur.
    const int x0 = nWidth / 8, x1 = nWidth - 1 - nWidth / 8;
    const int y0 = nHeight / 8, y1 = nHeight - 1 - nHeight / 8;
    EXPECT_TRUE(Near(image, x0, y0, kRed, nTolerance));
    EXPECT_TRUE(Near(image, x1, y0, kGreen, nTolerance));
    EXPECT_TRUE(Near(image, x0, y1, kBlue, nTolerance));
    EXPECT_TRUE(Near(image, x1, y1, bottomRight, nTolerance));
    // The centre lies outside the three colour blocks, so it must show the background whatever the
    // fourth corner holds.
    EXPECT_TRUE(Near(image, nWidth / 2, nHeight / 2, kGrey, nTolerance));
}

// Recognises the picture the loader hands back for a refused photo: 16 x 16 with each byte 255.
bool IsWhiteDefault(const CImage& image)
{
    if (image.GetWidth() != 16 || image.GetHeight() != 16)
        return false;
    for (size_t i = 0; i < image.GetPixelArraySize(); ++i)
        if (image.GetBits()[i] != 255)
            return false;
    return true;
}

int CountThreads()
{
    // Linux keeps one folder per thread of the process here, so counting the entries counts the
    // threads.
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST_F(PhotoEngineTest, EveryFormatAndTurnComesOutUprightInSrgb)
{
    // The tolerance follows the format: 2 where the pixels are stored without loss, 8 for the GIF,
    // 40 for lossy coding, and hue alone for CMYK.
    struct CCase {
        const char* m_pszName;
        EFixture m_format;
        int m_nTolerance;
        CRgb m_bottomRight;
        bool m_bTurns; // the fixture's format carries an EXIF orientation libvips reads
    };
    const CCase cases[] = {
        {"plain.jpg", EFixture::Jpeg, 40, kGrey, true},
        {"progressive.jpeg", EFixture::ProgressiveJpeg, 40, kGrey, true},
        {"cmyk.jpg", EFixture::CmykJpeg, kHueOnly, kGrey, false},
        {"alpha.png", EFixture::PngAlpha, 2, kBlack, false},
        {"deep.PNG", EFixture::Png16, 2, kGrey, false},
        {"lossless.webp", EFixture::Webp, 2, kGrey, true},
        // HEIF turns are boxes libheif applies itself; the saver writes none.
        {"phone.heic", EFixture::Heic, 40, kGrey, false},
        {"small.avif", EFixture::Avif, 40, kGrey, false},
        {"scan.tif", EFixture::Tiff, 2, kGrey, true},
        {"first.gif", EFixture::Gif, 8, kGrey, false},
    };
    for (const CCase& c : cases) {
        // Orientations 1, 3, 6 and 8 are the four plain rotations, without mirroring. For 6 and 8
        // the stored picture lies on its side, yet 64 x 48 must come out.
        for (int nOrientation : {1, 3, 6, 8}) {
            if (nOrientation != 1 && !c.m_bTurns)
                continue;
            SCOPED_TRACE(std::string(c.m_pszName) + std::string(" orientation ") + std::to_string(nOrientation));
            // The orientation goes in front of the name, as in "6-plain.jpg", so that the
            // extension stays as the case gives it.
            const std::string strPath = Photo(std::to_string(nOrientation) + "-" + c.m_pszName, c.m_format, 64, 48,
                                              nOrientation);
            CString strWhy;
            // The box is larger than the photo, so nothing is scaled and the corners can be
            // checked at their original size.
            std::unique_ptr<CImage> pImage = LoadSlidePicture(strPath.c_str(), strWhy, nullptr, 1000, 1000);
            EXPECT_EQ(strWhy, "");
            ExpectUpright(*pImage, 64, 48, c.m_nTolerance, c.m_bottomRight);
        }
    }
}

TEST_F(PhotoEngineTest, AnEmbeddedProfileIsConvertedToSrgb)
{
    // Pure sRGB red is (234, 51, 35) in Display P3: unconverted, it shows dull.
    const std::string strPath = Photo("phone.jpg", EFixture::P3Jpeg);
    CString strWhy;
    std::unique_ptr<CImage> pImage = LoadSlidePicture(strPath.c_str(), strWhy);
    EXPECT_EQ(strWhy, "");
    // The tolerance of 10 tells the two apart: unconverted red would have 51 in green where 0 is
    // expected.
    ExpectUpright(*pImage, 64, 48, 10);
}

TEST_F(PhotoEngineTest, PhotosFitTheCallersBoxAndAreNeverEnlarged)
{
    const std::string strPath = Photo("wide.jpg", EFixture::Jpeg, 300, 200);
    const std::string strTurned = Photo("turned.jpg", EFixture::Jpeg, 300, 200, 6);
    // m_strPath is a reference, so strPath and strTurned must outlive the table. A 300 x 200 photo
    // is halved by the 150 x 150 box for its width and by the 300 x 100 box for its height, giving
    // 150 x 100 both times. A box of 0 x 0 sets no limit.
    struct {
        const std::string& m_strPath;
        int m_nBoxW, m_nBoxH, m_nWidth, m_nHeight;
    } cases[] = {
        {strPath, 150, 150, 150, 100}, {strPath, 300, 100, 150, 100},   {strPath, 1000, 1000, 300, 200},
        {strPath, 0, 0, 300, 200},     {strTurned, 150, 150, 150, 100}, // the box holds the upright photo
        {strTurned, 0, 0, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_strPath + std::string(" in ") + std::to_string(c.m_nBoxW) + std::string("x") +
                     std::to_string(c.m_nBoxH));
        CString strWhy;
        std::unique_ptr<CImage> pImage = LoadSlidePicture(c.m_strPath.c_str(), strWhy, nullptr, c.m_nBoxW, c.m_nBoxH);
        EXPECT_EQ(pImage->GetWidth(), c.m_nWidth);
        EXPECT_EQ(pImage->GetHeight(), c.m_nHeight);
    }
    // The pixel limit shrinks a photo the box would let through.
    CPhotoFit fit;
    // The photo has 60,000 pixels, so each side shrinks by about the square root of 10, to roughly
    // 95 x 63. The lower bound of 5000 catches a photo shrunk further than the limit asks.
    fit.m_nMaxPixels = 6000;
    CPhotoPixels pixels;
    ASSERT_EQ(DecodePhotoFile(strPath, fit, pixels).m_result, EPhotoResult::Ok);
    EXPECT_LE(static_cast<long long>(pixels.m_nWidth) * pixels.m_nHeight, 6000);
    EXPECT_GE(static_cast<long long>(pixels.m_nWidth) * pixels.m_nHeight, 5000);
}

// What the earlier pixsav-import wrote for a photo: libvips' thumbnail of
// the bytes fitted to the box, made 8-bit sRGB.
std::vector<std::uint8_t> ImportedPixels(const std::string& strPath, int nBoxW, int nBoxH, int& nWidth, int& nHeight)
{
    // VIPS_SIZE_DOWN lets the thumbnail shrink but not grow, as the slide's loader does.
    VipsImage* pThumb = nullptr;
    EXPECT_EQ(vips_thumbnail(strPath.c_str(), &pThumb, nBoxW, "height", nBoxH, "size", VIPS_SIZE_DOWN, nullptr), 0);
    std::size_t nBytes = 0;
    // The caller owns this buffer. It is copied into rgb before g_free releases it, and the size
    // is read before the image is unreferenced.
    void* pMemory = vips_image_write_to_memory(pThumb, &nBytes);
    nWidth = pThumb->Xsize;
    nHeight = pThumb->Ysize;
    std::vector<std::uint8_t> rgb(static_cast<std::uint8_t*>(pMemory), static_cast<std::uint8_t*>(pMemory) + nBytes);
    g_free(pMemory);
    g_object_unref(pThumb);
    return rgb;
}

TEST_F(PhotoEngineTest, APhotoShownDirectlyLooksAsTheImportedBitmap)
{
    // A photo-like picture (gradients) larger than the box.
    const std::string strPath = Photo("camera.jpg", EFixture::Jpeg, 640, 480);
    // Wide, tall and square boxes make height, width and width again the limiting side. At 333
    // pixels a row takes 999 bytes, so the bitmap's rows carry padding that the imported pixels do
    // not have.
    for (auto box : {std::pair{320, 200}, std::pair{200, 320}, std::pair{333, 333}}) {
        int nWidth = 0, nHeight = 0;
        const std::vector<std::uint8_t> old = ImportedPixels(strPath, box.first, box.second, nWidth, nHeight);
        CString strWhy;
        std::unique_ptr<CImage> pImage = LoadSlidePicture(strPath.c_str(), strWhy, nullptr, box.first, box.second);
        // The loops below index old by this width and height, so a mismatch has to stop the test
        // here.
        ASSERT_EQ(pImage->GetWidth(), nWidth);
        ASSERT_EQ(pImage->GetHeight(), nHeight);
        double fSum = 0;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x) {
                const BYTE* p = pImage->GetPixelAddress(x, y);
                // The imported pixels are packed, top row first and three bytes each, so the
                // offset is computed; the bitmap's address comes from GetPixelAddress, which deals
                // with its row layout.
                const std::uint8_t* q = &old[(static_cast<std::size_t>(y) * nWidth + x) * 3];
                for (int c = 0; c < 3; ++c) {
                    // The bitmap stores blue first and the imported pixels red first, hence 2 - c
                    // against c.
                    const double d = static_cast<double>(p[2 - c]) - q[c];
                    fSum += d * d;
                }
            }
        // The sum runs over three channels of each pixel, so this is the root mean square error
        // per channel value.
        const double fRmse = std::sqrt(fSum / (3.0 * nWidth * nHeight));
        EXPECT_LE(fRmse, 2.55) << box.first << "x" << box.second; // 1 % of full scale
    }
}

TEST_F(PhotoEngineTest, BitmapsAreReadWithoutStartingLibvips)
{
    // The bitmap reader's every outcome is checked case by case by the
    // hostile corpus; here a run of them, sound and refused, leaves libvips
    // unstarted and no thread behind.
    const int nThreads = CountThreads();
    int nRead = 0;
    for (const auto& entry : fs::directory_iterator(PIXSAV_HOSTILE_DIR)) {
        if (entry.path().extension() != ".bmp")
            continue;
        CString strWhy;
        std::unique_ptr<CImage> pImage = LoadSlidePicture(entry.path().c_str(), strWhy);
        // A refused bitmap must still yield a picture, so the pointer is checked for sound and
        // refused files alike.
        ASSERT_NE(pImage, nullptr);
        ++nRead;
    }
    // Keeps the test from passing on an empty or wrong folder, where the loop would check nothing.
    EXPECT_GT(nRead, 30);
    EXPECT_FALSE(IsPhotoEngineStarted());
    EXPECT_EQ(CountThreads(), nThreads);
}

TEST_F(PhotoEngineTest, AProcessShowingBitmapsNeverLoadsLibvips)
{
    // The loader's own account of the files it maps: libvips comes in by
    // dlopen on the first photo, never for a bitmap.
    CImage image;
    image.Create(8, 8, 90);
    CFile file;
    ASSERT_TRUE(file.Open(Path("plain.bmp").c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(image.Write(file));
    // Closed before the program runs, so that the other process finds the whole file.
    file.Close();
    const std::string strPhoto = Photo("photo.jpg", EFixture::Jpeg);
    // LD_DEBUG=files makes the dynamic loader write the libraries it opens to the error output,
    // which the checks below search for libvips.
    auto run = [&](const std::string& strIn) {
        return RunProgram(PIXSAV_FX_PATH, {"--effect", "none", strIn, Path("out.bmp")}, "/",
                          [] { ::setenv("LD_DEBUG", "files", 1); });
    };
    const CRunResult bitmap = run(Path("plain.bmp"));
    // The loader's account is long, so a failure prints its last 400 characters; std::min keeps
    // the start from going below zero when there are fewer.
    EXPECT_EQ(bitmap.m_nStatus, 0) << bitmap.m_strErr.substr(bitmap.m_strErr.size() -
                                                             std::min<size_t>(400, bitmap.m_strErr.size()));
    EXPECT_EQ(bitmap.m_strErr.find("libvips"), std::string::npos);
    // The photo run is the counter-check: it shows that libvips does appear in the account when it
    // is loaded, so its absence above means something.
    const CRunResult photo = run(strPhoto);
    EXPECT_EQ(photo.m_nStatus, 0);
    EXPECT_NE(photo.m_strErr.find("libvips"), std::string::npos) << "the photo needs it";
}

TEST_F(PhotoEngineTest, ABitmapWithA124ByteHeaderIsDecodedWithItsMasks)
{
    // Six pixels of three bytes in RGB order, top row first: red, green and blue, then three mixed
    // colours that would show swapped masks.
    std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 1, 2, 3};
    ASSERT_TRUE(WriteBytes(Path("v5.bmp"), MakeBitmapV5(3, 2, rgb)));
    CString strWhy;
    // Starts as TRUE so that the check below proves the loader sets it to FALSE.
    BOOL bPartial = TRUE;
    std::unique_ptr<CImage> pImage = LoadSlidePicture(Path("v5.bmp").c_str(), strWhy, &bPartial);
    EXPECT_EQ(strWhy, "");
    EXPECT_FALSE(bPartial);
    ASSERT_EQ(pImage->GetWidth(), 3);
    ASSERT_EQ(pImage->GetHeight(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pImage->GetPixel(i % 3, i / 3), RGB(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2])) << i;
    // Cut in its pixels it keeps the rows read, as any bitmap does.
    const std::string whole = MakeBitmapV5(3, 2, rgb);
    // Six bytes are taken off the end, so the header is whole and the pixel data ends early.
    ASSERT_TRUE(WriteBytes(Path("cut.bmp"), whole.substr(0, whole.size() - 6)));
    pImage = LoadSlidePicture(Path("cut.bmp").c_str(), strWhy, &bPartial);
    EXPECT_TRUE(bPartial);
    EXPECT_NE(strWhy.find("cut short"), CString::npos) << strWhy;
    EXPECT_EQ(pImage->GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_FALSE(IsPhotoEngineStarted());
}

// Small files that claim 16384 x 16384 pixels must be turned down on that claim. The first part
// meets the memory budget; the second lifts the budget to reach the limit on the number of pixels.
TEST_F(PhotoEngineTest, PhotoBombsAreRefusedUnderTheBudgetWithTheirSize)
{
    for (EFixture format : {EFixture::Avif, EFixture::Heic}) {
        const std::string strPath = Photo(format == EFixture::Avif ? "bomb.avif" : "bomb.heic", format, 64, 64);
        ASSERT_TRUE(ClaimSize(strPath, 16384, 16384)) << strPath;
        // The file stays under 16 KiB, so the refusal cannot come from its length.
        ASSERT_LT(fs::file_size(strPath), 16384u);
        CString strWhy;
        std::unique_ptr<CImage> pImage = LoadSlidePicture(strPath.c_str(), strWhy, nullptr, 1920, 1080);
        SCOPED_TRACE(strPath + ": " + strWhy);
        EXPECT_TRUE(IsWhiteDefault(*pImage));
        EXPECT_NE(strWhy.find("16384 x 16384 pixels"), CString::npos);
        EXPECT_NE(strWhy.find("GiB, more than the 512 MiB decoding budget"), CString::npos);
        // A refusal must leave nothing reserved, or later decodes would find less room.
        EXPECT_EQ(CDecodeBudget::GetProcessBudget().GetReserved(), 0u);
    }
    // 2^28 pixels exactly is already more than a picture may have.
    const std::string strEdge = Photo("edge.avif", EFixture::Avif, 64, 64);
    // 16384 is 2^14, so the claimed area is exactly 2^28 pixels.
    ASSERT_TRUE(ClaimSize(strEdge, 16384, 16384));
    // With 64 GiB allowed the budget no longer objects first, and the refusal has to come from the
    // pixel limit.
    CDecodeBudget::GetProcessBudget().SetTotal(std::size_t(64) << 30);
    CPhotoPixels pixels;
    const CPhotoOutcome outcome = DecodePhotoFile(strEdge, CPhotoFit(), pixels);
    EXPECT_EQ(outcome.m_result, EPhotoResult::TooLarge);
    EXPECT_NE(outcome.m_strError.find("2^28"), std::string::npos) << outcome.m_strError;
    // The budget is shared by the whole process, so later tests need the default back.
    CDecodeBudget::GetProcessBudget().SetTotal(CDecodeBudget::kDefaultBytes);
}

TEST_F(PhotoEngineTest, DecodesOnManyThreadsWaitForRoomInTheBudget)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(Photo(std::string("p") + std::to_string(i) + ".png", EFixture::PngAlpha, 400, 300));
    // Each costs 400 x 300 x 4 x 0.6 = 288,000 bytes: room for two at once.
    const std::size_t nOne = EstimateDecodeBytes(EPhotoFormat::Png, false, 400, 300, 4, 1);
    CDecodeBudget& budget = CDecodeBudget::GetProcessBudget();
    // Two and a half estimates make 720,000 bytes. Two decodes take 576,000 and fit; a third would
    // need 864,000 and has to wait.
    budget.SetTotal(nOne * 2 + nOne / 2);
    // Starting from NotPhoto, a thread that stored no result would fail the check. Each thread
    // writes its own element and the results are read after the joins, so no lock is needed.
    std::vector<EPhotoResult> results(paths.size(), EPhotoResult::NotPhoto);
    for (int nRound = 0; nRound < 3; ++nRound) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < paths.size(); ++i)
            threads.emplace_back([&, i] {
                CPhotoPixels pixels;
                CPhotoFit fit;
                results[i] = DecodePhotoFile(paths[i], fit, pixels).m_result;
            });
        for (std::thread& thread : threads)
            thread.join();
        for (EPhotoResult result : results)
            EXPECT_EQ(result, EPhotoResult::Ok);
    }
    // The lower bound is one decode and not two, because nothing forces the threads to overlap.
    EXPECT_GE(budget.GetPeakReserved(), nOne);
    EXPECT_LE(budget.GetPeakReserved(), budget.GetTotal());
    EXPECT_EQ(budget.GetReserved(), 0u);
    budget.SetTotal(CDecodeBudget::kDefaultBytes);
}

TEST_F(PhotoEngineTest, AnSvgNamedJpgIsRefusedBeforeAnyDecoderRuns)
{
    const std::string strPath = Path("drawing.jpg");
    ASSERT_TRUE(WriteBytes(strPath, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16384\" height=\"16384\">"
                                    "<rect width=\"16384\" height=\"16384\" fill=\"red\"/></svg>"));
    CString strWhy;
    std::unique_ptr<CImage> pImage = LoadSlidePicture(strPath.c_str(), strWhy, nullptr, 640, 480);
    EXPECT_TRUE(IsWhiteDefault(*pImage));
    EXPECT_NE(strWhy.find("none of the photo formats"), CString::npos) << strWhy;
    // The date order asks the same list first.
    EXPECT_EQ(ReadDateTaken(strPath), "");
    // libvips was never started: no loader of it saw the bytes.
    EXPECT_FALSE(IsPhotoEngineStarted());
    // A name off the list is refused whatever its bytes.
    const std::string strPng = Photo("real.png", EFixture::Png16);
    // Renaming keeps the sound PNG bytes and changes just the extension, so the refusal must come
    // from the name.
    fs::rename(strPng, Path("real.svg"));
    CPhotoPixels pixels;
    EXPECT_EQ(DecodePhotoFile(Path("real.svg"), CPhotoFit(), pixels).m_result, EPhotoResult::NotPhoto);
}

TEST_F(PhotoEngineTest, ASparsePhotoIsNotReadWhole)
{
    // A valid 16-pixel PNG followed by a 1000 MB hole.
    const std::string strPath = Photo("sparse.png", EFixture::Png16, 4, 4);
    // Truncating to a larger size extends the file to 1000 MiB with a hole that reads as zeros and
    // takes up almost no disk space.
    ASSERT_EQ(::truncate(strPath.c_str(), 1000LL << 20), 0);
    const std::string strOut = Path("out.bmp");
    int out[2], err[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    // Started by hand instead of through RunProgram, because wait4 below needs the process id to
    // report this one child's memory use.
    const pid_t pid = StartProgram(PIXSAV_FX_PATH, {"--effect", "none", strPath, strOut}, "/", out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    std::string strErr;
    char buffer[4096];
    ssize_t n;
    // Reading ends when no process holds the write end any more, which is why the parent closes
    // its own copy first. The output is drained before the wait so that a full pipe cannot block
    // the child.
    while ((n = ::read(err[0], buffer, sizeof buffer)) > 0)
        strErr.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::close(err[0]);
    int nStatus = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(pid, &nStatus, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << strErr;
    // The process's own high-water mark: far below the file's size.
    EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB";
    CImage image;
    // Loading the output shows that the photo was really decoded and not just turned down cheaply.
    ASSERT_TRUE(image.Load(strOut.c_str()));
    EXPECT_EQ(image.GetWidth(), 4);
}

} // namespace
