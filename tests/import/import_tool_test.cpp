// pixsav-import end to end: photos made through libvips, the tool run as a
// separate program against throw-away configuration and data homes, and the
// list it leaves read back as the saver loads it.
#include "image/image.h"
#include "photo/picturesfolder.h"
#include "settings/registry_access.h"
#include "show/slidepicture.h"
#include "tests/common/picture_file.h"
#include "tests/common/run_program.h"
#include "tests/photo/photo_fixtures.h"
#include "tests/registry/temp_config.h"
#include "tests/x11/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
// NumImages below this key holds the number of entries, and Image1, Image2 and so on hold their
// paths. MakeEarlierImport() writes these values and List() reads them back.
const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";

// Gives a test its own configuration and data homes below m_config.Root(), with a photos folder
// next to them. A test makes pictures with Photo(), runs the tool with Import() and compares
// List() with the paths Photo() returned.
class ImportToolTest : public ::testing::Test {
protected:
    ImportToolTest()
    {
        // The old value is copied before setenv replaces it, because the pointer from getenv may
        // not outlive that call. m_config is a member, so Root() is already usable here.
        m_strOldData = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", (m_config.Root() / "data").c_str(), 1);
        // The default size must not depend on the display the tests run under.
        ::unsetenv("DISPLAY");
        // Import() passes this folder to RunProgram as the working directory, so it has to exist
        // before the first run.
        fs::create_directories(Photos());
    }
    ~ImportToolTest() override
    {
        // Unset and empty were both saved as an empty string, and the variable ends up unset in
        // either case.
        if (m_strOldData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_strOldData.c_str(), 1);
    }

    fs::path Photos() const { return m_config.Root() / "photos"; }
    fs::path PicturesFolder() const { return m_config.Root() / "data/pixsav/pictures"; }

    // Photos() is the working directory, so arguments can be relative: "trip" means Photos()/trip.
    // The kill test uses pfnInChild to set a variable for a single run.
    CRunResult Import(const std::vector<std::string>& args, const std::function<void()>& pfnInChild = {})
    {
        return RunProgram(PIXSAV_IMPORT_TOOL, args, Photos().string(), pfnInChild);
    }

    std::string Photo(const std::string& name, EFixture format, int nWidth = 48, int nHeight = 32, int nOrientation = 1)
    {
        const fs::path path = Photos() / name;
        // A name may hold folders, as "trip/day2/b.heic" does, and missing ones are made first.
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(SaveFixture(path.string(), MakeMarkedPicture(nWidth, nHeight), format, nOrientation)) << name;
        return path.string();
    }

    std::vector<std::string> List() const
    {
        std::vector<std::string> list;
        const DWORD n = RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages");
        // Entry names count from 1, so the last index is included: a NumImages of 3 reads Image1,
        // Image2 and Image3, and 0 gives an empty list.
        for (DWORD i = 1; i <= n; ++i)
            list.push_back(RegReadString(HKEY_CURRENT_USER, kKey, std::string("Image") + std::to_string(i)));
        return list;
    }

    CTempConfig m_config;
    std::string m_strOldData;
};

// The copy an earlier import made of a photo: a BMP in the pictures folder
// under a hash name, recorded in sources.txt.
struct CCopy {
    // Two records may share this name, when two photos were given one copy.
    std::string m_strName;
    std::string m_strSource; // the photo it was made of
};

// Starts from the state an earlier import left: BMP copies, their sources.txt and a list that
// names the copies. The tests then run the tool and check which entries, files and records change.
class ImportMigrationTest : public ImportToolTest {
protected:
    std::string CopyPath(const std::string& name) const { return (PicturesFolder() / name).string(); }
    // Pictures folder with the copies and their records, and the list
    // naming entries in order.
    void MakeEarlierImport(const std::vector<CCopy>& copies, const std::vector<std::string>& list)
    {
        fs::create_directories(PicturesFolder());
        std::string index = "pixsav-import sources 1\n";
        // Names whose BMP is already written. A name with two sources gets one file but two record
        // lines, as {n1, a} and {n1, twin} do.
        std::set<std::string> written;
        for (const CCopy& copy : copies) {
            if (written.insert(copy.m_strName).second) {
                CImage image;
                image.Create(8, 8, 200);
                WritePictureFile(CopyPath(copy.m_strName), image);
            }
            // A record is one line of tab-separated fields, the copy's name first and the photo's
            // path last. An empty source writes no line, which leaves a copy that cannot be traced
            // to a photo.
            if (!copy.m_strSource.empty())
                index += copy.m_strName + "\t1920x1080\t1\t2\t3\t4\t" + copy.m_strSource + "\n";
        }
        CTempConfig::WriteText(PicturesFolder() / "sources.txt", index);
        // ASSERT_ returns from the function it stands in, so this helper must stay void. A failure
        // here is recorded, but the calling test runs on.
        ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, "NumImages", static_cast<DWORD>(list.size())), 0);
        for (size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, std::string("Image") + std::to_string(i + 1), list[i]),
                      0);
    }
};

TEST_F(ImportToolTest, PhotosAreListedByTheirOwnPathsOnceAndNothingIsWritten)
{
    // b lies a folder deeper than the others and c has its extension in capitals, so the walk must
    // enter subfolders and take .PNG as .png.
    const std::string a = Photo("trip/a.jpg", EFixture::Jpeg), b = Photo("trip/day2/b.heic", EFixture::Heic),
                      c = Photo("trip/c.PNG", EFixture::PngAlpha);
    // A real JPEG, so it can only be passed over for its leading dot. Neither it nor notes.txt
    // counts as a failure: the status stays 0.
    Photo("trip/.hidden.jpg", EFixture::Jpeg);
    CTempConfig::WriteText(Photos() / "trip/notes.txt", "not a photo");
    CRunResult r = Import({"trip"});
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    EXPECT_EQ(List(), (std::vector<std::string>{a, c, b}));
    EXPECT_NE(r.m_strOut.find("3 added, 0 already listed"), std::string::npos) << r.m_strOut;
    // Nothing is copied: no pictures folder, no file beside the photos.
    EXPECT_FALSE(fs::exists(PicturesFolder()));

    // Asked again, each photo is listed already: the settings stay byte for byte.
    const std::string settings = CTempConfig::ReadText(m_config.UserFile());
    // Lies outside trip, so the next run must not count it; the --size run adds it later.
    Photo("d.jpg", EFixture::Jpeg);
    // Three photos from the folder and two named again make the 5 below. The last path must be
    // resolved to trip/c.PNG before comparing, or it would be added a second time.
    r = Import({"trip", "trip/a.jpg", "./trip/../trip/c.PNG"});
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    EXPECT_NE(r.m_strOut.find("0 added, 5 already listed"), std::string::npos) << r.m_strOut;
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), settings);
    // --size is taken and ignored, with a word.
    r = Import({"--size", "640x480", "d.jpg"});
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    EXPECT_NE(r.m_strErr.find("--size is ignored"), std::string::npos) << r.m_strErr;
    EXPECT_EQ(List().back(), (Photos() / "d.jpg").string());
}

// Runs the tool dry and then for real from the same settings, once plainly and once with --sync,
// and expects the same counts and exit status from both.
TEST_F(ImportToolTest, ADryRunTakesTheRunsDecisionsAndChangesNothing)
{
    Photo("f/a.jpg", EFixture::Jpeg);
    Photo("f/b.jpg", EFixture::Jpeg);
    // With a.jpg listed beforehand, a run meets one photo already listed, one to add (b.jpg) and
    // one to refuse (bad.jpg).
    ASSERT_EQ(Import({"f/a.jpg"}).m_nStatus, 0);
    CTempConfig::WriteText(Photos() / "f/bad.jpg", "<svg/>");
    const std::string settings = CTempConfig::ReadText(m_config.UserFile());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"f"}, std::vector<std::string>{"--sync", "f"}}) {
        std::vector<std::string> dry = args;
        dry.insert(dry.begin(), "--dry-run");
        CRunResult planned = Import(dry);
        EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), settings);
        EXPECT_NE(planned.m_strOut.find("nothing was changed"), std::string::npos) << planned.m_strOut;
        CRunResult done = Import(args);
        EXPECT_EQ(planned.m_nStatus, done.m_nStatus);
        EXPECT_EQ(done.m_nStatus, 1); // bad.jpg
        // "dry run: " has 9 characters and "import: " has 8, so both strings begin right after
        // their label. Cutting one at "; nothing" and the other at the line end leaves the counts
        // to compare.
        const std::string strPlanned = planned.m_strOut.substr(planned.m_strOut.find("dry run: ") + 9);
        const std::string strDone = done.m_strOut.substr(done.m_strOut.find("import: ") + 8);
        EXPECT_EQ(strPlanned.substr(0, strPlanned.find("; nothing")), strDone.substr(0, strDone.find('\n')));
        // Puts the list back to a.jpg alone. Otherwise the --sync pass would start with b.jpg
        // listed and its dry run would no longer match the saved settings.
        CTempConfig::WriteText(m_config.UserFile(), settings);
    }
}

// Syncing lib may change entries below lib and no others: hand lies in another folder and keeps
// its first place throughout.
TEST_F(ImportToolTest, SyncKeepsTheFoldersEntriesInStepAndEverythingElse)
{
    const std::string a = Photo("lib/a.jpg", EFixture::Jpeg), b = Photo("lib/b.jpg", EFixture::Jpeg);
    const std::string hand = Photo("elsewhere/hand.jpg", EFixture::Jpeg);
    ASSERT_EQ(Import({"elsewhere/hand.jpg"}).m_nStatus, 0);
    ASSERT_EQ(Import({"--sync", "lib"}).m_nStatus, 0);
    EXPECT_EQ(List(), (std::vector<std::string>{hand, a, b}));

    // a is deleted, c arrives, b cannot be read any more.
    fs::remove(a);
    const std::string c = Photo("lib/c.jpg", EFixture::Jpeg);
    // The file still exists but cannot be opened, which must be told apart from a deleted one: a
    // loses its entry, b keeps it.
    fs::permissions(b, fs::perms::none);
    CRunResult r = Import({"--sync", "lib"});
    fs::permissions(b, fs::perms::owner_read | fs::perms::owner_write);
    if (::geteuid() == 0) {
        // Root reads any file: b stays readable and the run is clean.
        EXPECT_EQ(r.m_nStatus, 0) << r.m_strErr;
    } else {
        EXPECT_EQ(r.m_nStatus, 1);
        EXPECT_NE(r.m_strErr.find(b + ": Permission denied; kept in the list"), std::string::npos) << r.m_strErr;
    }
    EXPECT_NE(r.m_strOut.find("1 dropped"), std::string::npos) << r.m_strOut;
    // Entries that stay keep their order, and the new photo goes to the end.
    EXPECT_EQ(List(), (std::vector<std::string>{hand, b, c}));

    // A folder that cannot be read changes nothing.
    fs::create_directories(Photos() / "lib/locked");
    fs::permissions(Photos() / "lib/locked", fs::perms::none);
    if (::geteuid() != 0) {
        const std::string settings = CTempConfig::ReadText(m_config.UserFile());
        r = Import({"--sync", "lib"});
        EXPECT_EQ(r.m_nStatus, 1);
        EXPECT_NE(r.m_strErr.find("nothing was synchronised"), std::string::npos) << r.m_strErr;
        EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), settings);
    }
    // Access is given back so that the folder can be entered and deleted afterwards.
    fs::permissions(Photos() / "lib/locked", fs::perms::owner_all);
}

// By name the order would be a, b, c, d. By date it is b (2019), c (March 2020), d (December
// 2020), a (2021), so sorting by name cannot pass.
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
    // struct tm counts years from 1900 and months from 0, so 120 and 11 mean December 2020. With
    // tm_isdst at -1, mktime works out daylight saving itself.
    tm.tm_year = 120, tm.tm_mon = 11, tm.tm_mday = 31, tm.tm_hour = 12, tm.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
    // An SVG named .jpg gets no date from any loader: it is refused first.
    CTempConfig::WriteText(Photos() / "dated/drawing.jpg",
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");

    CRunResult r = Import({"--order", "date", "dated"});
    EXPECT_EQ(r.m_nStatus, 1);
    EXPECT_NE(r.m_strErr.find("drawing.jpg: its bytes are none of the photo formats read"), std::string::npos)
        << r.m_strErr;
    const std::vector<std::string> list = List();
    ASSERT_EQ(list.size(), 4u);
    const fs::path dated = Photos() / "dated";
    EXPECT_EQ(list, (std::vector<std::string>{(dated / "b.jpg").string(), (dated / "c.jpg").string(), d,
                                              (dated / "a.jpg").string()}));
}

// A PNG whose header claims width x height and holds nothing else.
std::string PngHeaderOnly(uint32_t nWidth, uint32_t nHeight);

// The good photo is named after five files to be refused and before a missing one, so a failure
// must neither stop the run nor undo what was added.
TEST_F(ImportToolTest, HostileFilesAreRefusedAndTheRunGoesOn)
{
    const std::string good = Photo("good.jpg", EFixture::Jpeg);
    const std::string whole = CTempConfig::ReadText(good);
    // A JPEG whose frame header claims 30000 x 30000 pixels.
    std::string huge = whole;
    // FF C0 opens a baseline frame header. Two length bytes and one precision byte follow, so the
    // height is at offsets 5 and 6 and the width at 7 and 8, high byte first. 30000 is 0x7530,
    // stored as 75 30.
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = static_cast<char>(30000 >> 8), huge[sof + 6] = static_cast<char>(30000 & 0xFF);
    huge[sof + 7] = static_cast<char>(30000 >> 8), huge[sof + 8] = static_cast<char>(30000 & 0xFF);
    struct CCase {
        const char* m_pszName;
        std::string m_strBytes;
        const char* m_pszMessage;
    };
    const CCase cases[] = {
        {"notes.jpg", "these are not pixels\n", "notes.jpg: its bytes are none of the photo formats read"},
        {"huge.jpg", huge, "huge.jpg: 30000 x 30000 pixels: decoding it would take about"},
        {"huge.png", PngHeaderOnly(20000, 20000), "huge.png: 20000 x 20000 pixels: decoding it would take about"},
        {"empty.jpg", "", "empty.jpg: its bytes are none of the photo formats read"},
        {"page.pdf.jpg", "%PDF-1.4\n", "page.pdf.jpg: its bytes are none"},
    };
    std::vector<std::string> args;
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
    // The 6 failures are the five cases above and missing.jpg.
    EXPECT_NE(r.m_strOut.find("1 added, 0 already listed, 0 brought back from copies, 6 failed"), std::string::npos)
        << r.m_strOut;
    EXPECT_EQ(List(), (std::vector<std::string>{good}));
}

// The first n1 entry becomes a and twin, and the second goes because both are listed by then. The
// other entries keep their places and b is added last, so six entries become seven.
TEST_F(ImportMigrationTest, ListsOfCopiesAreBroughtBackToTheirPhotos)
{
    const std::string a = Photo("old/a.jpg", EFixture::Jpeg), b = Photo("old/b.jpg", EFixture::Jpeg);
    const std::string twin = Photo("elsewhere/a-again.jpg", EFixture::Jpeg);
    const std::string hand = Photo("hand.jpg", EFixture::Jpeg);
    const std::string locked = Photo("locked/c.jpg", EFixture::Jpeg);
    const std::string n1 = "0000000000000001.bmp", n2 = "0000000000000002.bmp", n3 = "0000000000000003.bmp";
    const std::string n4 = "0000000000000004.bmp";
    // n1: the same bytes from two places; n2: its photo is gone; n3: no
    // record; n4: its photo is there but cannot be read.
    MakeEarlierImport({{n1, a}, {n1, twin}, {n2, (Photos() / "gone.jpg").string()}, {n3, ""}, {n4, locked}},
                      {CopyPath(n1), CopyPath(n2), hand, CopyPath(n3), CopyPath(n1), CopyPath(n4)});
    fs::permissions(Photos() / "locked", fs::perms::none);
    // Naming one photo is enough to bring the copies back; the argument need not cover the photos
    // they were made of.
    CRunResult r = Import({"old/b.jpg"});
    fs::permissions(Photos() / "locked", fs::perms::owner_all);
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    // Root reads any file: then the locked photo takes its copy's place too.
    const std::string strFourth = ::geteuid() == 0 ? locked : CopyPath(n4);
    EXPECT_EQ(List(), (std::vector<std::string>{a, twin, CopyPath(n2), hand, CopyPath(n3), strFourth, b}));
    EXPECT_EQ(fs::exists(CopyPath(n4)), ::geteuid() != 0);
    // a and twin count as two although they shared one copy.
    EXPECT_NE(r.m_strOut.find(::geteuid() == 0 ? "3 brought back from copies" : "2 brought back from copies"),
              std::string::npos)
        << r.m_strOut;
    // The copy of a photo that exists goes; the others may be the only copies.
    EXPECT_FALSE(fs::exists(CopyPath(n1)));
    EXPECT_TRUE(fs::exists(CopyPath(n2)));
    EXPECT_TRUE(fs::exists(CopyPath(n3)));
    const std::string index = CTempConfig::ReadText(PicturesFolder() / "sources.txt");
    EXPECT_EQ(index.find(n1), std::string::npos) << index;
    EXPECT_NE(index.find(n2), std::string::npos) << index;
}

// Changing the list does not wait for the lock, but deleting copies does. The test holds the lock
// over two runs and releases it before the third.
TEST_F(ImportMigrationTest, NoCopyIsDeletedWhileASaverHoldsTheFolder)
{
    const std::string a = Photo("old/a.jpg", EFixture::Jpeg);
    const std::string n1 = "00000000000000a1.bmp";
    MakeEarlierImport({{n1, a}}, {CopyPath(n1)});
    // The optional lets reset() destroy the lock in the middle of the test.
    std::optional<CPicturesFolderLock> saver;
    saver.emplace(PicturesFolder().string(), CPicturesFolderLock::EMode::Shared);
    ASSERT_TRUE(saver->IsHeld());
    CRunResult r = Import({"old"});
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    EXPECT_EQ(List(), (std::vector<std::string>{a}));
    EXPECT_TRUE(fs::exists(CopyPath(n1)));
    EXPECT_NE(r.m_strOut.find("stay while a saver runs"), std::string::npos) << r.m_strOut;
    // Still held: still kept.
    ASSERT_EQ(Import({"old"}).m_nStatus, 0);
    EXPECT_TRUE(fs::exists(CopyPath(n1)));
    saver.reset();
    // The list names just a by now, so the left-over copy has to be found without the list's help.
    r = Import({"old"});
    ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
    EXPECT_FALSE(fs::exists(CopyPath(n1)));
    EXPECT_NE(r.m_strOut.find("deleted 1 copy earlier versions made"), std::string::npos) << r.m_strOut;
}

// Rounds kill the tool after write 1, then 2 and so on, until a run gets through. Each round
// rebuilds the old state, checks the list after the first run and lets a second run finish the
// work.
TEST_F(ImportMigrationTest, AMigrationKilledAfterAnyWriteLosesNothing)
{
    const std::string a = Photo("old/a.jpg", EFixture::Jpeg), b = Photo("old/b.jpg", EFixture::Jpeg);
    const std::string n1 = "00000000000000b1.bmp", n2 = "00000000000000b2.bmp";
    const std::string n3 = "00000000000000b3.bmp";
    const std::vector<CCopy> copies = {{n1, a}, {n2, b}, {n3, ""}};
    const std::vector<std::string> list = {CopyPath(n1), CopyPath(n2), CopyPath(n3)};
    // Every entry names a file the saver shows, as a slide loads it: a copy
    // or its photo.
    auto expectShowable = [&](const std::string& when) {
        for (const std::string& entry : List()) {
            CString strWhy;
            std::unique_ptr<CImage> pImage = LoadSlidePicture(entry.c_str(), strWhy);
            EXPECT_EQ(strWhy, "") << when << ": " << entry;
        }
        // The loop above sees just what is listed, so a lost entry would show up here alone.
        EXPECT_EQ(List().size(), 3u) << when;
    };
    bool bKilled = true;
    // The bound ends the loop if each round is killed; bKilled is then still true and the last
    // check fails.
    for (int nKill = 1; bKilled && nKill < 10; ++nKill) {
        MakeEarlierImport(copies, list);
        for (int nRun = 0; nRun < 2; ++nRun) {
            CRunResult r = Import({"old"}, [nKill, nRun] {
                if (nRun == 0)
                    ::setenv("PIXSAV_IMPORT_TEST_KILL_AFTER", std::to_string(nKill).c_str(), 1);
            });
            if (nRun == 0) {
                // RunProgram reports a child ended by a signal as 128 plus the signal's number,
                // here 128 + 9 = 137.
                bKilled = r.m_nStatus == 128 + SIGKILL;
                expectShowable(std::string("killed after write ") + std::to_string(nKill));
            } else {
                ASSERT_EQ(r.m_nStatus, 0) << r.m_strErr;
            }
        }
        // The run after the kill finishes the work.
        EXPECT_EQ(List(), (std::vector<std::string>{a, b, CopyPath(n3)})) << nKill;
        EXPECT_FALSE(fs::exists(CopyPath(n1)));
        EXPECT_FALSE(fs::exists(CopyPath(n2)));
        EXPECT_TRUE(fs::exists(CopyPath(n3)));
        fs::remove_all(PicturesFolder());
    }
    EXPECT_FALSE(bKilled) << "a run that is never killed ends the loop";
}

TEST_F(ImportToolTest, UsageErrorsExitWithTwoAndChangeNothing)
{
    // The photo exists, so a status of 2 comes from the options and not from a missing file.
    Photo("a.jpg", EFixture::Jpeg);
    const std::vector<std::string> cases[] = {
        {},
        {"--size", "0x10", "a.jpg"},
        {"--size", "100", "a.jpg"},
        {"--order", "size", "a.jpg"},
        {"--jobs", "0", "a.jpg"},
        {"--jobs"},
        {"--frobnicate", "a.jpg"},
        {"--sync", "a.jpg"},
        {"--sync"},
        {"--list", "a.jpg"},
    };
    for (const auto& args : cases) {
        CRunResult r = Import(args);
        EXPECT_EQ(r.m_nStatus, 2) << (args.empty() ? "(none)" : args[0]) << " " << args.size();
        EXPECT_NE(r.m_strErr.find("pixsav-import: "), std::string::npos);
    }
    // Nothing else in this test writes settings, so a file here would come from one of the refused
    // runs.
    EXPECT_FALSE(fs::exists(m_config.UserFile()));
    CRunResult help = Import({"--help"});
    EXPECT_EQ(help.m_nStatus, 0);
    EXPECT_NE(help.m_strOut.find("nothing is copied"), std::string::npos);
}

// CRC-32 as PNG uses it: the register starts with all bits set and is inverted at the end. It
// covers a chunk's type and data but not its length; for "IEND" it gives 0xAE426082.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // The inner bracket is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Joins the signature and the chunks IHDR, IDAT and IEND, each as length, type, data and checksum.
// The checksums fit whatever size is claimed, so a reader gets as far as judging the width and
// height.
std::string PngHeaderOnly(uint32_t nWidth, uint32_t nHeight)
{
    // PNG stores numbers high byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
    auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The literal's length is passed because a plain C string would end at its first zero byte.
    // Its bytes say 8 bits per sample and colour type 2 (RGB), then zeros for compression, filter
    // and interlace.
    std::string ihdr = std::string("IHDR") + be(nWidth) + be(nHeight) + std::string("\x08\x02\x00\x00\x00", 5);
    // A first row of pixel data, as a stored (uncompressed) zlib block of
    // 16 zero bytes, for readers that look at it before saying the size.
    const std::string idat = std::string("IDAT") + std::string("\x78\x01\x01\x10\x00\xef\xff", 7) +
                             std::string(16, '\0') + be(0x00100001);
    // A chunk's length leaves out the four type bytes: 13 for IHDR (4 + 4 + 5) and 31 - 4 = 27 for
    // IDAT. The value 0x00100001 that ends the zlib data is the Adler-32 of 16 zero bytes: 1 in
    // the low half, 16 in the high half.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(Crc32(ihdr)) +
           be(static_cast<uint32_t>(idat.size() - 4)) + idat + be(Crc32(idat)) + be(0) + std::string("IEND") +
           be(Crc32("IEND"));
}

} // namespace
