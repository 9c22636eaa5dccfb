// pixsav-import end to end: photos made through libvips, the tool run as a
// separate program against throw-away configuration and data homes, and the
// pictures it writes read back with the saver's own BMP reader.
#include "image/image.h"
#include "settings/registry_access.h"
#include "tests/common/picture_file.h"
#include "tests/common/run_program.h"
#include "tests/import/photo_fixtures.h"
#include "tests/registry/temp_config.h"
#include "tests/x11/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";

struct CRgb {
    int r, g, b;
};
constexpr CRgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kGrey{128, 128, 128}, kBlack{0, 0, 0};

class ImportToolTest : public ::testing::Test {
protected:
    ImportToolTest()
    {
        m_strOldData = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", (m_config.Root() / "data").c_str(), 1);
        // The default size must not depend on the display the tests run under.
        ::unsetenv("DISPLAY");
        fs::create_directories(Photos());
    }
    ~ImportToolTest() override
    {
        if (m_strOldData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_strOldData.c_str(), 1);
    }

    fs::path Photos() const { return m_config.Root() / "photos"; }
    fs::path PicturesFolder() const { return m_config.Root() / "data/pixsav/pictures"; }

    CRunResult Import(const std::vector<std::string>& args, const std::function<void()>& pfnInChild = {})
    {
        return RunProgram(PIXSAV_IMPORT_TOOL, args, Photos().string(), pfnInChild);
    }

    std::string Photo(const std::string& name, EFixture format, int nWidth = 48, int nHeight = 32, int nOrientation = 1)
    {
        const fs::path path = Photos() / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(SaveFixture(path.string(), MakeMarkedPicture(nWidth, nHeight), format, nOrientation)) << name;
        return path.string();
    }

    std::vector<std::string> List() const
    {
        std::vector<std::string> list;
        const DWORD n = RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages");
        for (DWORD i = 1; i <= n; ++i)
            list.push_back(RegReadString(HKEY_CURRENT_USER, kKey, "Image" + std::to_string(i)));
        return list;
    }

    // Every file in the pictures folder, hidden ones included.
    std::set<std::string> FolderFiles() const
    {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(PicturesFolder(), error))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::set<std::string> Bmps() const
    {
        std::set<std::string> names = FolderFiles();
        names.erase("sources.txt");
        return names;
    }

    CTempConfig m_config;
    std::string m_strOldData;
};

// A tolerance that checks only which primary leads.
constexpr int kHueOnly = -1;

::testing::AssertionResult Near(const CImage& image, int x, int y, CRgb want, int nTolerance)
{
    const COLORREF cr = image.GetPixel(x, y);
    const int r = static_cast<int>(cr & 0xFF), g = static_cast<int>((cr >> 8) & 0xFF),
              b = static_cast<int>((cr >> 16) & 0xFF);
    if (nTolerance == kHueOnly) {
        // Out of the printing gamut only the hue survives: the wanted
        // primary leads by a margin, or a grey stays grey.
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
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << r << "," << g << "," << b
                                         << ", expected " << want.r << "," << want.g << "," << want.b;
}

// The marker picture upright: red, green and blue in three corners.
void ExpectUpright(const std::string& strBmp, int nWidth, int nHeight, int nTolerance, CRgb bottomRight = kGrey)
{
    CImage image;
    ASSERT_TRUE(image.Load(strBmp.c_str())) << strBmp;
    ASSERT_EQ(image.GetBitCount(), 24);
    ASSERT_EQ(image.GetWidth(), nWidth);
    ASSERT_EQ(image.GetHeight(), nHeight);
    const int x0 = nWidth / 8, x1 = nWidth - 1 - nWidth / 8;
    const int y0 = nHeight / 8, y1 = nHeight - 1 - nHeight / 8;
    EXPECT_TRUE(Near(image, x0, y0, kRed, nTolerance));
    EXPECT_TRUE(Near(image, x1, y0, kGreen, nTolerance));
    EXPECT_TRUE(Near(image, x0, y1, kBlue, nTolerance));
    EXPECT_TRUE(Near(image, x1, y1, bottomRight, nTolerance));
    EXPECT_TRUE(Near(image, nWidth / 2, nHeight / 2, kGrey, nTolerance));
}

TEST_F(ImportToolTest, EveryOrientationComesOutUpright)
{
    for (int o = 1; o <= 8; ++o) {
        Photo("o" + std::to_string(o) + ".jpg", EFixture::Jpeg, 48, 32, o);
        CRunResult r = Import({"--size", "1000x1000", "o" + std::to_string(o) + ".jpg"});
        ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
        SCOPED_TRACE("orientation " + std::to_string(o));
        ExpectUpright(List().back(), 48, 32, 40);
    }
}

TEST_F(ImportToolTest, EveryFormatComesInAsUprightSrgb)
{
    struct CCase {
        const char* m_pszName;
        EFixture m_format;
        int m_nTolerance;
        CRgb m_bottomRight;
    };
    const CCase cases[] = {
        {"plain.jpg", EFixture::Jpeg, 40, kGrey},
        {"progressive.jpg", EFixture::ProgressiveJpeg, 40, kGrey},
        {"cmyk.jpg", EFixture::CmykJpeg, kHueOnly, kGrey},
        {"alpha.png", EFixture::PngAlpha, 2, kBlack},
        {"deep.png", EFixture::Png16, 2, kGrey},
        {"lossless.webp", EFixture::Webp, 2, kGrey},
        {"phone.heic", EFixture::Heic, 40, kGrey},
        {"scan.tif", EFixture::Tiff, 2, kGrey},
        {"first.gif", EFixture::Gif, 8, kGrey},
    };
    std::vector<std::string> args = {"--size", "100x100"};
    for (const CCase& c : cases) {
        Photo(c.m_pszName, c.m_format, 64, 48);
        args.push_back(c.m_pszName);
    }
    // BMP itself, as the saver's own writer makes it.
    CImage bmp;
    const CMarkedPicture marked = MakeMarkedPicture(64, 48);
    bmp.Create(64, 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = &marked.m_rgb[(static_cast<size_t>(y) * 64 + x) * 3];
            bmp.SetPixel(x, y, RGB(p[0], p[1], p[2]));
        }
    WritePictureFile((Photos() / "own.bmp").string(), bmp);
    args.push_back("own.bmp");
    CRunResult r = Import(args);
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    const std::vector<std::string> list = List();
    ASSERT_EQ(list.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].m_pszName);
        ExpectUpright(list[i], 64, 48, cases[i].m_nTolerance, cases[i].m_bottomRight);
    }
    ExpectUpright(list.back(), 64, 48, 0);

    // A grey photo comes out with equal channels, still 24-bit.
    Photo("grey.jpg", EFixture::GreyJpeg, 64, 48);
    ASSERT_EQ(Import({"--size", "100x100", "grey.jpg"}).m_nStatus, 0);
    CImage grey;
    ASSERT_TRUE(grey.Load(List().back().c_str()));
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 7) {
            const COLORREF cr = grey.GetPixel(x, y);
            EXPECT_EQ(cr & 0xFF, (cr >> 8) & 0xFF);
            EXPECT_EQ(cr & 0xFF, (cr >> 16) & 0xFF);
        }
}

TEST_F(ImportToolTest, PicturesFitTheBoxKeepingTheirShapeAndAreNeverEnlarged)
{
    struct CCase {
        int m_nWidth, m_nHeight, m_nOrientation;
        const char* m_pszBox; // empty: no --size
        int m_nWantWidth, m_nWantHeight;
    };
    const CCase cases[] = {
        {400, 300, 1, "100x100", 100, 75},    {300, 400, 1, "100x100", 75, 100}, {400, 200, 1, "1000x50", 100, 50},
        {50, 40, 1, "100x100", 50, 40},       {400, 300, 6, "100x200", 100, 75}, // stored 300 x 400, shown 400 x 300
        {1600, 1200, 1, "200x200", 200, 150},                                    // decoded at a reduced scale
        {2400, 1800, 1, "", 1440, 1080},                                         // no display: 1920 x 1080
    };
    for (const CCase& c : cases) {
        const std::string name = "fit" + std::to_string(c.m_nWidth) + "x" + std::to_string(c.m_nHeight) + "-" +
                                 c.m_pszBox + ".jpg";
        SCOPED_TRACE(name);
        Photo(name, EFixture::Jpeg, c.m_nWidth, c.m_nHeight, c.m_nOrientation);
        std::vector<std::string> args = {name};
        if (*c.m_pszBox != '\0')
            args = {"--size", c.m_pszBox, name};
        CRunResult r = Import(args);
        ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
        ExpectUpright(List().back(), c.m_nWantWidth, c.m_nWantHeight, 40);
    }
}

TEST_F(ImportToolTest, WithoutASizeThePicturesFitTheDisplaysMonitor)
{
    if (!CXvfb::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    CXvfb xvfb;
    std::string strError;
    ASSERT_TRUE(xvfb.Start(1280, 1024, &strError)) << strError;
    Photo("wide.jpg", EFixture::Jpeg, 2400, 1800);
    ::setenv("DISPLAY", xvfb.GetDisplayName().c_str(), 1);
    CRunResult r = Import({"wide.jpg"});
    ::unsetenv("DISPLAY");
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    ExpectUpright(List().back(), 1280, 960, 40);
}

TEST_F(ImportToolTest, TheSamePhotoIsOneFileAndAnEntryEachTimeItIsAskedFor)
{
    const std::string a = Photo("a.jpg", EFixture::Jpeg);
    fs::copy_file(a, Photos() / "copy-of-a.jpg");
    CRunResult once = Import({"--size", "100x100", "a.jpg"});
    ASSERT_EQ(once.m_nStatus, 0) << once.m_strErr;
    EXPECT_EQ(List().size(), 1u);

    CRunResult twice = Import({"--size", "100x100", "a.jpg", "copy-of-a.jpg"});
    ASSERT_EQ(twice.m_nStatus, 0) << twice.m_strErr;
    EXPECT_NE(twice.m_strOut.find("0 imported, 2 unchanged, 0 failed; the list has 3 pictures\n"), std::string::npos)
        << twice.m_strOut;
    const std::vector<std::string> list = List();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], list[1]);
    EXPECT_EQ(list[1], list[2]);
    EXPECT_EQ(Bmps().size(), 1u);

    // Another size is another picture; an edited photo is a new one.
    ASSERT_EQ(Import({"--size", "20x20", "a.jpg"}).m_nStatus, 0);
    SaveFixture(a, MakeMarkedPicture(40, 40), EFixture::Jpeg);
    ASSERT_EQ(Import({"--size", "100x100", "a.jpg"}).m_nStatus, 0);
    EXPECT_EQ(Bmps().size(), 3u);
    const std::vector<std::string> list2 = List();
    const std::set<std::string> names(list2.begin(), list2.end());
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(ImportToolTest, SyncMakesTheListThePhotosOfTheFoldersInOrder)
{
    Photo("album/c.jpg", EFixture::Jpeg);
    Photo("album/a.png", EFixture::Png16);
    Photo("album/b/d.webp", EFixture::Webp);
    Photo("album/.hidden.jpg", EFixture::Jpeg);
    Photo("album/.thumbs/t.jpg", EFixture::Jpeg);
    Photo("more/z.jpg", EFixture::Jpeg, 50, 30);
    CTempConfig::WriteText(Photos() / "album/notes.txt", "not a photo");
    fs::create_directory_symlink("..", Photos() / "album/b/up"); // a loop

    auto sources = [&]() {
        CRunResult r = Import({"--list"});
        EXPECT_EQ(r.m_nStatus, 0);
        std::vector<std::string> names;
        for (size_t at = 0; (at = r.m_strOut.find(" from ", at)) != std::string::npos;) {
            at += 6;
            names.push_back(r.m_strOut.substr(at, r.m_strOut.find('\n', at) - at));
        }
        return names;
    };
    const std::string album = (Photos() / "album").string();
    const std::string more = (Photos() / "more").string();

    CRunResult first = Import({"--sync", "--size", "100x100", "album", "more"});
    ASSERT_EQ(first.m_nStatus, 0) << first.m_strErr;
    EXPECT_NE(first.m_strErr.find("symbolic-link loop"), std::string::npos) << first.m_strErr;
    EXPECT_EQ(sources(),
              (std::vector<std::string>{album + "/a.png", album + "/b/d.webp", album + "/c.jpg", more + "/z.jpg"}));

    // Nothing changed: nothing decoded, nothing written.
    const std::string settings = CTempConfig::ReadText(m_config.UserFile());
    const auto stamp = fs::last_write_time(PicturesFolder() / fs::path(List()[0]).filename());
    CRunResult again = Import({"--sync", "--size", "100x100", "album", "more"});
    ASSERT_EQ(again.m_nStatus, 0) << again.m_strErr;
    EXPECT_NE(again.m_strOut.find("0 imported, 4 unchanged, 0 failed, 0 dropped"), std::string::npos) << again.m_strOut;
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), settings);
    EXPECT_EQ(fs::last_write_time(PicturesFolder() / fs::path(List()[0]).filename()), stamp);

    // One photo added, one removed, one edited; a stray picture in the folder.
    const std::string removed = List()[0];
    Photo("album/e.jpg", EFixture::Jpeg, 40, 40);
    fs::remove(Photos() / "album/a.png");
    SaveFixture((Photos() / "album/c.jpg").string(), MakeMarkedPicture(30, 30), EFixture::Jpeg);
    const std::string oldC = List()[2];
    CTempConfig::WriteText(PicturesFolder() / "0123456789abcdef.bmp", "BM");
    CRunResult dry = Import({"--sync", "--dry-run", "--size", "100x100", "album", "more"});
    EXPECT_EQ(dry.m_nStatus, 0);
    EXPECT_NE(dry.m_strOut.find("would import: " + album + "/e.jpg"), std::string::npos) << dry.m_strOut;
    EXPECT_NE(dry.m_strOut.find("would drop: " + removed), std::string::npos) << dry.m_strOut;
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), settings);

    CRunResult second = Import({"--sync", "--size", "100x100", "album", "more"});
    ASSERT_EQ(second.m_nStatus, 0) << second.m_strErr;
    EXPECT_NE(second.m_strOut.find("2 imported, 2 unchanged, 0 failed, 2 dropped"), std::string::npos)
        << second.m_strOut;
    EXPECT_EQ(sources(),
              (std::vector<std::string>{album + "/b/d.webp", album + "/c.jpg", album + "/e.jpg", more + "/z.jpg"}));
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_FALSE(fs::exists(oldC));
    EXPECT_FALSE(fs::exists(PicturesFolder() / "0123456789abcdef.bmp"));
    EXPECT_EQ(Bmps().size(), 4u);

    // --keep leaves pictures no entry names.
    fs::remove(Photos() / "more/z.jpg");
    const std::string z = List().back();
    ASSERT_EQ(Import({"--sync", "--keep", "--size", "100x100", "album", "more"}).m_nStatus, 0);
    EXPECT_EQ(List().size(), 3u);
    EXPECT_TRUE(fs::exists(z));
}

TEST_F(ImportToolTest, DateOrderFollowsTheDateTakenElseTheFileTime)
{
    const CMarkedPicture picture = MakeMarkedPicture(32, 32);
    fs::create_directories(Photos() / "dated");
    ASSERT_TRUE(SaveJpegTakenAt((Photos() / "dated/a.jpg").string(), picture, "2021:06:01 10:00:00"));
    ASSERT_TRUE(SaveJpegTakenAt((Photos() / "dated/b.jpg").string(), picture, "2019:01:01 09:00:00"));
    ASSERT_TRUE(SaveJpegTakenAt((Photos() / "dated/c.jpg").string(), picture, "2020:03:15 12:30:00"));
    // No EXIF: placed by its file time, 2020-12-31.
    const std::string d = Photo("dated/d.png", EFixture::PngAlpha, 32, 32);
    struct tm tm {};
    tm.tm_year = 120, tm.tm_mon = 11, tm.tm_mday = 31, tm.tm_hour = 12, tm.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, d.c_str(), times, 0), 0);

    CRunResult r = Import({"--order", "date", "--size", "50x50", "dated"});
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    CRunResult list = Import({"--list"});
    const std::string out = list.m_strOut;
    const size_t b = out.find("dated/b.jpg"), c = out.find("dated/c.jpg"), dd = out.find("dated/d.png"),
                 a = out.find("dated/a.jpg");
    ASSERT_NE(a, std::string::npos) << out;
    EXPECT_TRUE(b < c && c < dd && dd < a) << out;
}

// A PNG whose header claims width x height and holds nothing else.
std::string PngHeaderOnly(uint32_t nWidth, uint32_t nHeight);

TEST_F(ImportToolTest, HostileFilesAreRefusedAndTheRunGoesOn)
{
    const std::string good = Photo("good.jpg", EFixture::Jpeg);
    const std::string whole = CTempConfig::ReadText(good);
    // A JPEG whose frame header claims 30000 x 30000 pixels.
    std::string huge = whole;
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = static_cast<char>(30000 >> 8), huge[sof + 6] = static_cast<char>(30000 & 0xFF);
    huge[sof + 7] = static_cast<char>(30000 >> 8), huge[sof + 8] = static_cast<char>(30000 & 0xFF);
    struct CCase {
        const char* m_pszName;
        std::string m_strBytes;
        const char* m_pszMessage;
    };
    Photo("progressive.jpg", EFixture::ProgressiveJpeg, 64, 64);
    const std::string progressive = CTempConfig::ReadText(Photos() / "progressive.jpg");
    const CCase cases[] = {
        {"notes.jpg", "these are not pixels\n", "notes.jpg: not a picture"},
        {"cut.jpg", whole.substr(0, whole.size() * 2 / 3), "cut.jpg: cannot be decoded"},
        {"cut-progressive.jpg", progressive.substr(0, progressive.size() / 2),
         "cut-progressive.jpg: cannot be decoded"},
        {"huge.jpg", huge, "huge.jpg: the picture claims 30000 x 30000 pixels, more than 2^28"},
        {"huge.png", PngHeaderOnly(20000, 20000), "huge.png: the picture claims 20000 x 20000"},
        {"empty.jpg", "", "empty.jpg: not a picture"},
    };
    std::vector<std::string> args = {"--size", "100x100"};
    for (const CCase& c : cases) {
        CTempConfig::WriteText(Photos() / c.m_pszName, c.m_strBytes);
        args.push_back(c.m_pszName);
    }
    args.push_back("good.jpg");
    args.push_back("missing.jpg");
    CRunResult r = Import(args);
    EXPECT_EQ(r.m_nStatus, 1);
    for (const CCase& c : cases)
        EXPECT_NE(r.m_strErr.find(c.m_pszMessage), std::string::npos) << c.m_pszMessage << "\n" << r.m_strErr;
    EXPECT_NE(r.m_strErr.find("missing.jpg: No such file or directory"), std::string::npos) << r.m_strErr;
    EXPECT_NE(r.m_strOut.find("1 imported, 0 unchanged, 7 failed; the list has 1 picture\n"), std::string::npos)
        << r.m_strOut;
    ASSERT_EQ(List().size(), 1u);
    ExpectUpright(List()[0], 48, 32, 40);
    EXPECT_EQ(Bmps().size(), 1u);
}

TEST_F(ImportToolTest, CtrlCLeavesTheListAndNoFileBehind)
{
    Photo("before.jpg", EFixture::Jpeg);
    ASSERT_EQ(Import({"--size", "100x100", "before.jpg"}).m_nStatus, 0);
    const std::string settings = CTempConfig::ReadText(m_config.UserFile());
    const std::set<std::string> files = FolderFiles();
    Photo("during.jpg", EFixture::Jpeg, 60, 40);
    const std::string slow = Photo("slow.jpg", EFixture::Jpeg, 64, 64);
    const std::string bytes = CTempConfig::ReadText(slow);
    fs::remove(slow);
    ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);

    // One job: during.jpg is imported, then the run waits on the pipe.
    int out[2], err[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    pid_t pid = StartProgram(PIXSAV_IMPORT_TOOL, {"--jobs", "1", "--size", "100x100", "during.jpg", "slow.jpg"},
                             Photos().string(), out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    // The pipe opens for writing once the tool has opened it for reading.
    int fd = -1;
    while ((fd = ::open(slow.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        ASSERT_EQ(errno, ENXIO);
        ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the tool ended before reading the pipe";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size() / 2), static_cast<ssize_t>(bytes.size() / 2));
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    CRunResult r = CollectProgram(pid, out[0], err[0]);
    ::close(fd);
    EXPECT_EQ(r.m_nStatus, 128 + SIGINT) << r.m_strErr;
    EXPECT_NE(r.m_strErr.find("interrupted; the picture list is unchanged"), std::string::npos) << r.m_strErr;
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), settings);
    EXPECT_EQ(FolderFiles(), files);
}

TEST_F(ImportToolTest, AFullDiskLeavesNoPictureAndTheListUnchanged)
{
    Photo("small.jpg", EFixture::Jpeg, 16, 16);
    ASSERT_EQ(Import({"--size", "100x100", "small.jpg"}).m_nStatus, 0);
    const std::string settings = CTempConfig::ReadText(m_config.UserFile());
    const std::set<std::string> files = FolderFiles();
    Photo("large.jpg", EFixture::Jpeg, 400, 300);
    Photo("tiny.jpg", EFixture::Jpeg, 8, 8);
    // Files may grow to 8 KB: the 400 x 300 picture cannot be written.
    CRunResult r = Import({"--jobs", "1", "--size", "400x400", "tiny.jpg", "large.jpg"}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.m_nStatus, 1);
    EXPECT_NE(r.m_strErr.find("large.jpg: cannot write"), std::string::npos) << r.m_strErr;
    EXPECT_NE(r.m_strErr.find("the disk is full"), std::string::npos) << r.m_strErr;
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), settings);
    EXPECT_EQ(FolderFiles(), files);
}

TEST_F(ImportToolTest, UsageErrorsExitWithTwoAndChangeNothing)
{
    Photo("a.jpg", EFixture::Jpeg);
    const std::vector<std::string> cases[] = {
        {},
        {"--size", "0x10", "a.jpg"},
        {"--size", "100", "a.jpg"},
        {"--size", "100x100x", "a.jpg"},
        {"--order", "size", "a.jpg"},
        {"--jobs", "0", "a.jpg"},
        {"--jobs"},
        {"--frobnicate", "a.jpg"},
        {"--keep", "a.jpg"},
        {"--sync", "a.jpg"},
        {"--sync"},
        {"--list", "a.jpg"},
    };
    for (const auto& args : cases) {
        CRunResult r = Import(args);
        EXPECT_EQ(r.m_nStatus, 2) << (args.empty() ? "(none)" : args[0]) << " " << args.size();
        EXPECT_NE(r.m_strErr.find("pixsav-import: "), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(m_config.UserFile()));
    EXPECT_FALSE(fs::exists(PicturesFolder()));
    CRunResult help = Import({"--help"});
    EXPECT_EQ(help.m_nStatus, 0);
    EXPECT_NE(help.m_strOut.find("--sync"), std::string::npos);
}

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string PngHeaderOnly(uint32_t nWidth, uint32_t nHeight)
{
    auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string ihdr = "IHDR" + be(nWidth) + be(nHeight) + std::string("\x08\x02\x00\x00\x00", 5);
    // A first row of pixel data, as a stored (uncompressed) zlib block of
    // 16 zero bytes, for readers that look at it before saying the size.
    const std::string idat = "IDAT" + std::string("\x78\x01\x01\x10\x00\xef\xff", 7) + std::string(16, '\0') +
                             be(0x00100001);
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(Crc32(ihdr)) +
           be(static_cast<uint32_t>(idat.size() - 4)) + idat + be(Crc32(idat)) + be(0) + "IEND" + be(Crc32("IEND"));
}

} // namespace
