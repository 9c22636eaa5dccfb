// pixsav-settings end to end, run as a separate program against a temporary
// configuration home.
#include "settings/file_path.h"
#include "settings/registry_access.h"
#include "tests/common/picture_file.h"
#include "tests/common/run_program.h"
#include "tests/registry/temp_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace {

// Each command runs as its own process, so the tool and the tests meet only in the temporary
// configuration's files. A test prepares pictures and stored values, runs commands one after
// another or at the same time, then checks the exit status, the printed text and the values read
// back through the registry functions. The exit status separates success (0), a request that was
// understood but refused or partly refused (1), and a wrong command line (2). Since nothing stays
// in memory between commands, each must load, change and save without losing what others stored.
const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";

// The default working folder is the root, so a relative picture name resolves only in tests that
// pass the pictures folder on purpose.
CRunResult RunTool(const std::vector<std::string>& args, const std::string& cwd = "/")
{
    return RunProgram(PIXSAV_SETTINGS_TOOL, args, cwd);
}

class SettingsToolTest : public ::testing::Test {
protected:
    SettingsToolTest() { std::filesystem::create_directories(Pictures()); }

    std::filesystem::path Pictures() const { return m_config.Root() / "pictures"; }
    std::string Picture(const std::string& name) const
    {
        // A picture the saver can read, or for other names two bytes.
        std::filesystem::path path = Pictures() / name;
        // add-image opens a BMP file and refuses one it cannot read, so these need real contents.
        // Other names are judged by extension alone.
        if (HasBmpExtension(name)) {
            CImage image;
            FillPicture(image, 2, 2, RGB(10, 20, 30));
            return WritePictureFile(path.string(), image);
        }
        CTempConfig::WriteText(path, "BM");
        return path.string();
    }

    CTempConfig m_config;
};

TEST_F(SettingsToolTest, UsageErrorsExitWithTwo)
{
    // 101 and -1 lie just outside the speed's range of 0 to 100, and 5x has a tail that a lenient
    // number parser would let through. Picture numbers start at 1, which makes 0 a wrong command
    // line and not a missing picture.
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"show", "extra"},
        {"add-image"},
        {"remove-image"},
        {"remove-image", "0"},
        {"remove-image", "x"},
        {"clear-images", "now"},
        {"set", "speed"},
        {"set", "speed", "101"},
        {"set", "speed", "-1"},
        {"set", "speed", "5x"},
        {"set", "sound", "yes"},
        {"set", "colour", "on"},
    };
    for (const auto& args : cases) {
        CRunResult r = RunTool(args);
        EXPECT_EQ(r.m_nStatus, 2) << (args.empty() ? "(none)" : args[0]) << " " << args.size();
        EXPECT_NE(r.m_strErr.find("pixsav-settings: "), std::string::npos);
    }
    // A wrong command line must stop the tool before it saves, so not even a file of defaults may
    // appear.
    EXPECT_FALSE(std::filesystem::exists(m_config.UserFile()));
    CRunResult help = RunTool({"--help"});
    EXPECT_EQ(help.m_nStatus, 0);
    EXPECT_NE(help.m_strOut.find("add-image PATH"), std::string::npos);
    // Every setting "set" knows is in the help, a number with its range.
    for (const char* pszLine : {"set speed N", "slide speed, higher is faster, 0 to 100\n", "set transitions on|off",
                                "set sound on|off", "set music on|off", "set midi PATH"})
        EXPECT_NE(help.m_strOut.find(pszLine), std::string::npos) << pszLine << "\n" << help.m_strOut;
}

TEST_F(SettingsToolTest, SettingsChangeAndShowAsTheSaverLoadsThem)
{
    ASSERT_EQ(RunTool({"set", "speed", "75"}).m_nStatus, 0);
    ASSERT_EQ(RunTool({"set", "transitions", "on"}).m_nStatus, 0);
    ASSERT_EQ(RunTool({"set", "music", "on"}).m_nStatus, 0);
    // Turning the music off after turning it on shows that the later command replaces the stored
    // 1, which a first "off" could not show because a missing value also reads as 0.
    ASSERT_EQ(RunTool({"set", "music", "off"}).m_nStatus, 0);
    ASSERT_EQ(RunTool({"set", "sound", "on"}).m_nStatus, 0);
    std::string midi = Picture("tune.mid");
    // Given relative to the working folder but stored with its full path, since the saver may
    // start in another folder.
    ASSERT_EQ(RunTool({"set", "midi", "tune.mid"}, Pictures().string()).m_nStatus, 0);

    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Speed"), 75u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "EnableTransitions"), 1u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "EnableSound"), 1u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "EnableMusic"), 0u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "MidiFileName"), midi);

    CRunResult show = RunTool({"show"});
    EXPECT_EQ(show.m_nStatus, 0);
    for (const std::string& line :
         {std::string("Speed: 75\n"), std::string("Transitions: on\n"), std::string("Sound: on\n"),
          std::string("Music: off\n"), "MIDI file: " + midi + "\n"})
        EXPECT_NE(show.m_strOut.find(line), std::string::npos) << line << show.m_strOut;

    // An empty name clears the setting. It must not be resolved like other relative names, which
    // would store the working folder's path.
    ASSERT_EQ(RunTool({"set", "midi", ""}).m_nStatus, 0);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "MidiFileName"), "");
}

TEST_F(SettingsToolTest, PicturesAreCheckedStoredAbsoluteAndShownWithDrops)
{
    std::string a = Picture("a.bmp"), b = Picture("b.BMP"), c = Picture("c.bmp");
    Picture("d.txt");
    const std::string cwd = Pictures().string();
    // There is no folder named sub here, so the detour has to be resolved in the text of the path;
    // following it on disk would fail. The stored form is the plain path of b.
    ASSERT_EQ(RunTool({"add-image", "a.bmp", "./sub/../b.BMP", c}, cwd).m_nStatus, 0);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 3u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image1"), a);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image2"), b);

    // A refused picture adds nothing.
    CRunResult jpg = RunTool({"add-image", "d.txt"}, cwd);
    EXPECT_EQ(jpg.m_nStatus, 1);
    EXPECT_NE(jpg.m_strErr.find("This version only supports the BMP file format."), std::string::npos);
    // Short enough alone, too long with the folder in front.
    std::string longName = std::string(250, 'n') + ".bmp";
    // The file really exists, so the refusal can only come from the length.
    Picture(longName);
    CRunResult tooLong = RunTool({"add-image", longName}, cwd);
    EXPECT_EQ(tooLong.m_nStatus, 1);
    EXPECT_NE(tooLong.m_strErr.find("longer than 259 bytes"), std::string::npos) << tooLong.m_strErr;
    CRunResult missing = RunTool({"add-image", "nothere.bmp"}, cwd);
    EXPECT_EQ(missing.m_nStatus, 1);
    EXPECT_NE(missing.m_strErr.find("nothere.bmp: no such file"), std::string::npos);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 3u);

    // Entries the saver would drop are listed with the reason.
    std::filesystem::remove(b);
    std::string jpgPath = (Pictures() / "d.txt").string();
    // Written directly, because add-image would refuse it. Image2 is now missing, Image4 has a
    // wrong extension and the count of 5 covers an Image5 that does not exist: 2 shown, 2 dropped,
    // 1 missing.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, "Image4", jpgPath), 0);
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, "NumImages", 5), 0);
    CRunResult show = RunTool({"show"});
    EXPECT_EQ(show.m_nStatus, 0);
    EXPECT_NE(show.m_strOut.find("Pictures: 2 shown, 2 dropped, 1 numbered value missing"), std::string::npos)
        << show.m_strOut;
    // Shown pictures are numbered by their place among those kept, so c is 2 although it is stored
    // as Image3. Dropped ones get a dash and their value name instead.
    EXPECT_NE(show.m_strOut.find("  1  " + a + "\n"), std::string::npos) << show.m_strOut;
    EXPECT_NE(show.m_strOut.find("  -  " + b + "  (Image2 dropped: missing file)\n"), std::string::npos)
        << show.m_strOut;
    EXPECT_NE(show.m_strOut.find("  2  " + c + "\n"), std::string::npos) << show.m_strOut;
    EXPECT_NE(show.m_strOut.find("(Image4 dropped: not .bmp or a photo)"), std::string::npos) << show.m_strOut;

    // Removing by the shown number saves the list as loaded.
    ASSERT_EQ(RunTool({"remove-image", "1"}).m_nStatus, 0);
    // Number 1 is a, so only c is left, and it moves from Image3 to Image1. The dropped entries go
    // too, because the saved list is the loaded one.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 1u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image1"), c);
    // 2 is a proper number, so the command line is right and the status is 1, not 2; there is just
    // no such picture any more.
    CRunResult range = RunTool({"remove-image", "2"});
    EXPECT_EQ(range.m_nStatus, 1);
    EXPECT_EQ(range.m_strErr, "pixsav-settings: no picture 2: the list has 1 picture\n");

    ASSERT_EQ(RunTool({"clear-images"}).m_nStatus, 0);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 0u);
}

TEST_F(SettingsToolTest, EveryAcceptableNameIsAddedAndEachRefusedOneReported)
{
    const std::string good1 = Picture("good1.bmp"), good2 = Picture("good2.bmp"), photo = Picture("photo.jpg");
    Picture("notes.txt");
    // A header cut short, and a damaged file.
    std::string v4 = CTempConfig::ReadText(good1);
    // In a BMP file the size of the info header starts at byte 14. The file now claims 108 bytes
    // of header but still has the short one it was written with.
    v4[14] = 108;
    CTempConfig::WriteText(Pictures() / "v4.bmp", v4);
    // Twenty bytes end in the middle of the width field, before the picture's size is complete.
    CTempConfig::WriteText(Pictures() / "damaged.bmp", v4.substr(0, 20));
    // A header claiming one row more than the 8192 x 4096 a slide takes.
    std::string big = CTempConfig::ReadText(good1);
    const int nBigSize[2] = {8192, 4097};
    // Width and height are two 32-bit numbers at bytes 18 and 22. 8192 x 4097 is 33562624 pixels,
    // above the limit of 33554432. The file still holds only the pixels of a 2 x 2 picture, so the
    // refusal for size must come from the header.
    std::memcpy(&big[18], nBigSize, sizeof nBigSize);
    CTempConfig::WriteText(Pictures() / "big.bmp", big);
    std::filesystem::create_directory(Pictures() / "folder.bmp");
    // A pipe with nobody writing to it would hold up the tool on opening, so its kind has to be
    // checked first.
    ASSERT_EQ(::mkfifo((Pictures() / "pipe.bmp").c_str(), 0600), 0);

    // Refused names stand between accepted ones, so stopping at the first refusal would lose
    // photo.jpg and good2.bmp. The accepted three keep their order and become Image1 to Image3,
    // while the status is still 1.
    CRunResult r = RunTool({"add-image", "good1.bmp", "notes.txt", "photo.jpg", "v4.bmp", "damaged.bmp", "folder.bmp",
                            "pipe.bmp", "missing.bmp", "big.bmp", "good2.bmp"},
                           Pictures().string());
    EXPECT_EQ(r.m_nStatus, 1);
    const std::string lines[] = {
        "notes.txt: neither a BMP file nor a photo the saver shows (This version only supports the BMP file "
        "format.)\n",
        "v4.bmp: a BMP file the saver cannot read (an unknown header, or a damaged file)\n",
        "damaged.bmp: a BMP file the saver cannot read",
        "folder.bmp: is a folder, not a picture\n",
        "pipe.bmp: not a regular file\n",
        "missing.bmp: no such file\n",
        "big.bmp: too large for a slide (at most 33554432 pixels)\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(r.m_strErr.find("pixsav-settings: " + line), std::string::npos) << r.m_strErr;
    // A photo is listed by its extension, unread, as the show decodes it.
    ASSERT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 3u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image1"), good1);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image2"), photo);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image3"), good2);
}

TEST_F(SettingsToolTest, CommandsRunAtOnceDoNotUndoEachOther)
{
    constexpr int kPerWriter = 15;
    std::vector<std::string> names[2];
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < kPerWriter; ++i) {
            // Appended, not prepended: GCC 12 at -O2 warns falsely (-Wrestrict)
            // on a literal put before a temporary string.
            std::string name = "w";
            name += std::to_string(w);
            name += '_';
            name += std::to_string(i);
            name += ".bmp";
            names[w].push_back(Picture(name));
        }
    }
    // Two writers, each adding its pictures one command at a time.
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // The child leaves through _exit in both outcomes, so it does not return into gtest and
        // run the remaining tests again.
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // Each command loads the list, adds one picture and saves. If two could both load a
            // list of 4, each would save 5 and one picture would be lost, so the whole sequence
            // has to exclude other commands.
            for (const std::string& name : names[w]) {
                if (RunTool({"add-image", name}).m_nStatus != 0)
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t pid : writers) {
        int status;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 2 * 15 = 30 pictures. A lower count means that one command overwrote the other's work.
    ASSERT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 2u * kPerWriter);
    std::vector<std::string> stored;
    for (int i = 1; i <= 2 * kPerWriter; ++i)
        stored.push_back(RegReadString(HKEY_CURRENT_USER, kKey, "Image" + std::to_string(i)));
    // The order in which the writers alternate is not fixed, so both lists are sorted before
    // comparing. Equal lists then mean that no name is missing and none is stored twice.
    std::sort(stored.begin(), stored.end());
    std::vector<std::string> all = names[0];
    all.insert(all.end(), names[1].begin(), names[1].end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(stored, all);
}

} // namespace

// A damaged settings file: each warning about it comes once, under the
// tool's own name, whatever the command reads and writes.
TEST_F(SettingsToolTest, WarningsAboutTheFileComeOnceUnderTheToolsName)
{
    const std::string strPicture = Picture("a.bmp");
    // One command that only reads and three that also save. A saving command may read the file
    // more than once, and that must not repeat the warnings.
    const std::vector<std::string> commands[] = {
        {"show"}, {"set", "speed", "40"}, {"add-image", strPicture}, {"clear-images"}};
    for (const auto& args : commands) {
        // Written anew for each command, as a save by the one before may have replaced the damaged
        // text. The text "not a line" is the fifth line of the file, which the warning has to
        // name.
        CTempConfig::WriteText(m_config.UserFile(),
                               "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale Software\\PixSav\\Config]\n"
                               "\"Speed\"=dword:00000032\nnot a line\n\"EnableSound\"=dword:zz\n");
        const CRunResult r = RunTool(args);
        // Damage is only warned about; the command still does its work and succeeds.
        EXPECT_EQ(r.m_nStatus, 0) << args[0] << ": " << r.m_strErr;
        EXPECT_NE(r.m_strErr.find("registry.reg:5: line skipped"), std::string::npos) << args[0] << ": " << r.m_strErr;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < r.m_strErr.size();) {
            // When the last line has no newline, find gives npos and min brings it down to the
            // text's length, so that line is kept as well.
            const std::size_t j = std::min(r.m_strErr.find('\n', i), r.m_strErr.size());
            lines.push_back(r.m_strErr.substr(i, j - i));
            i = j + 1;
        }
        for (const std::string& strLine : lines) {
            EXPECT_EQ(strLine.rfind("pixsav-settings: ", 0), 0u) << args[0] << ": " << strLine;
            // The count includes the line itself, so 1 means it is unique; a warning printed twice
            // would count 2.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), strLine), 1) << args[0] << ": " << strLine;
        }
    }
}
