// The settings store: defaults, the load's drop rules and numbering, what
// Save writes and leaves, and the registry functions' limits.
#include "platform/registry/reg_text.h"
#include "platform/registry/registry_store.h"
#include "settings/registry_access.h"
#include "settings/image_entry.h"
#include "settings/settings.h"
#include "tests/registry/temp_config.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// The tests drive the settings store from both ends: values go in through the registry functions
// or as raw file text and are read back through a CSaverSettings object, or the object saves and
// the stored values are checked directly. The fixture holds a temporary configuration that both
// routes share, so what a test writes is what the next constructed object loads. Constructing a
// CSaverSettings already loads, so stored values must be in place first; later changes need a call
// to Load. Setters change memory alone until Save. Where file, process or resource limits are
// altered, the test puts them back before it goes on.
const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";

// gtest builds a new fixture object for every test, so each starts with its own m_config and
// nothing stored. The Set helpers bypass CSaverSettings, which lets a test store values the
// setters would not produce.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { std::filesystem::create_directories(Pictures()); }

    std::filesystem::path Pictures() const { return m_config.Root() / "pictures"; }
    // A file that exists; the load checks nothing but existence and name.
    std::string Picture(const std::string& name) const
    {
        std::filesystem::path path = Pictures() / name;
        CTempConfig::WriteText(path, "BM");
        return path.string();
    }

    // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper,
    // not the test that called it.
    static void Set(const CString& name, DWORD value)
    {
        ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, name, value), ERROR_SUCCESS);
    }
    // A call with a plain 0 still takes the DWORD overload: an integer conversion ranks above
    // building a string from a null pointer.
    static void Set(const CString& name, const CString& value)
    {
        ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, name, value), ERROR_SUCCESS);
    }
    // Stores the bytes exactly as given, under any type and with no terminator added, so a test
    // can build values that the two typed writers would not.
    static void SetRaw(const char* name, DWORD dwType, const std::vector<BYTE>& data)
    {
        HKEY hKey;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        DWORD cb = static_cast<DWORD>(data.size());
        ASSERT_EQ(RegSetValueEx(hKey, name, 0, dwType, data.data(), cb), ERROR_SUCCESS);
        RegCloseKey(hKey);
    }

    static CStringArray Images(const CSaverSettings& settings)
    {
        CStringArray images;
        // The caller owns the iterator, and First must come before the first IsDone.
        std::unique_ptr<CImageIterator> pIterator(settings.CreateImageIterator());
        for (pIterator->First(); !pIterator->IsDone(); pIterator->Next())
            images.push_back(pIterator->CurrentItem());
        return images;
    }

    // The stored Config key's values by name, from the file itself.
    std::unique_ptr<CRegKeyNode> StoredRoot() const
    {
        std::vector<CRegTextProblem> problems;
        // Parses the file's text instead of asking the registry functions, so that the order,
        // types and exact bytes on disk can be checked. A file that Save wrote must parse without
        // a single problem.
        auto pRoot = ParseRegistryText(CTempConfig::ReadText(m_config.UserFile()), "HKEY_CURRENT_USER", problems);
        EXPECT_TRUE(problems.empty());
        return pRoot;
    }

    CTempConfig m_config;
};

TEST_F(SettingsTest, NothingStoredGivesTheDefaults)
{
    CSaverSettings settings;
    EXPECT_EQ(settings.GetSpeed(), 0);
    EXPECT_EQ(settings.GetEnableTransitions(), FALSE);
    EXPECT_EQ(settings.GetEnableSound(), FALSE);
    EXPECT_EQ(settings.GetEnableMusic(), FALSE);
    EXPECT_EQ(settings.GetMidiFileName(), "");
    std::unique_ptr<CImageIterator> pIterator(settings.CreateImageIterator());
    pIterator->First();
    // On an empty list the iterator is done right after First, so CurrentItem is not reached.
    EXPECT_TRUE(pIterator->IsDone());
    EXPECT_FALSE(std::filesystem::exists(m_config.UserFile())) << "a load must not write";
}

TEST_F(SettingsTest, LoadReadsEveryValue)
{
    Set("Speed", 250); // the store never limits the speed
    Set("EnableTransitions", 1);
    Set("EnableSound", 0);
    // A switch is kept as the stored number, not reduced to TRUE: 7 loads as 7, so code must test
    // it for nonzero and not compare it with TRUE.
    Set("EnableMusic", 7);
    Set("MidiFileName", "/music/a.mid");
    CSaverSettings settings;
    EXPECT_EQ(settings.GetSpeed(), 250);
    EXPECT_EQ(settings.GetEnableTransitions(), TRUE);
    EXPECT_EQ(settings.GetEnableSound(), FALSE);
    EXPECT_EQ(settings.GetEnableMusic(), 7);
    EXPECT_EQ(settings.GetMidiFileName(), "/music/a.mid");
    // A DWORD above the int range turns negative on load: 0xFFFFFFFF becomes -1. Load on an
    // existing object replaces what the constructor had read.
    Set("Speed", 0xFFFFFFFF);
    settings.Load();
    EXPECT_EQ(settings.GetSpeed(), -1);
}

TEST_F(SettingsTest, ALongListIsCheckedAsEachEntryAlone)
{
    // The checker opens each folder once and checks long lists on several
    // threads: the verdicts must be those of the plain check, in order.
    const std::string a = Picture("a.bmp"), photo = Picture("b.jpg"), text = Picture("c.txt");
    std::filesystem::create_directories(Pictures() / "sub");
    // The last path leaves the folder and enters it again, so it names a folder through a detour.
    // The folder must exist before the picture inside it is written.
    const std::string deep = Picture("sub/d.png"), folder = (Pictures() / "sub").string() + "/../sub";
    // One path for each situation a check can meet: a picture, a photo, a wrong extension, a
    // subfolder, a folder, a missing file, a missing folder, a relative name, an empty one, the
    // root, and a file used as if it were a folder.
    const std::vector<std::string> kinds = {a,
                                            photo,
                                            text,
                                            deep,
                                            folder,
                                            (Pictures() / "gone.bmp").string(),
                                            (Pictures() / "nofolder/x.bmp").string(),
                                            "relative.bmp",
                                            "",
                                            "/",
                                            a + "/x.bmp"};
    std::vector<CImageEntry> entries;
    for (int i = 0; i < 40000; ++i) {
        CImageEntry entry;
        // Stepping by 7 through 11 kinds visits all of them, as the two share no factor, and i /
        // 13 shifts the pattern so that stretches of the list differ. For i = 12 the index is 84 %
        // 11 = 7, a relative name; for i = 13 it is (91 + 1) % 11 = 4, the folder.
        entry.m_strPath = kinds[static_cast<size_t>(i * 7 + i / 13) % kinds.size()];
        entries.push_back(entry);
    }
    // The verdicts are written into m_check of the entries in place, so each one must land at its
    // own index even when the work is split.
    CheckImageEntries(entries);
    for (size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(entries[i].m_check, CheckImagePath(entries[i].m_strPath)) << i << ": " << entries[i].m_strPath;
}

TEST_F(SettingsTest, AListHandedOutStaysAsItWasWhenTheSettingsChange)
{
    const std::string a = Picture("a.bmp"), b = Picture("b.bmp");
    Set("Image1", a);
    Set("NumImages", 1);
    CSaverSettings settings;
    // The list handed out is a snapshot. AddImage and Load must put a new list in its place
    // instead of changing this one, or a reader holding the pointer would see it change
    // underneath.
    const std::shared_ptr<const CStringArray> pShown = settings.GetImageList();
    settings.AddImage(b);
    EXPECT_EQ(*pShown, (CStringArray{a}));
    EXPECT_EQ(Images(settings), (CStringArray{a, b}));
    // NumImages is still 1, so the load gives just b; the picture added in memory but not saved is
    // lost with it.
    Set("Image1", b);
    settings.Load();
    EXPECT_EQ(*pShown, (CStringArray{a}));
    EXPECT_EQ(Images(settings), (CStringArray{b}));
}

TEST_F(SettingsTest, LoadKeepsOnlyExistingPicturesInOrder)
{
    std::string a = Picture("a.bmp"), c = Picture("c.BmP"), jpg = Picture("d.JPG"), heic = Picture("f.heic"),
                readme = Picture("readme"), text = Picture("g.txt"), twice = Picture("photo.bmp.jpg"),
                folder = (Pictures() / "e.bmp").string();
    // A folder with a picture's name, to show that the load does not ask what kind of entry it
    // found.
    std::filesystem::create_directory(folder);
    const struct {
        std::vector<std::string> stored; // Image1..; "-" leaves the value out
        std::vector<std::string> loaded;
    } cases[] = {
        {{a, "-", c}, {a, c}},
        {{c, a}, {c, a}},
        {{a, jpg, readme, text, c}, {a, jpg, c}},
        {{(Pictures() / "gone.bmp").string(), a}, {a}},
        {{heic, twice, (Pictures() / "gone.jpg").string()}, {heic, twice}}, // photos by their extension
        {{"", a, a}, {a, a}},
        {{folder}, {folder}}, // any existing entry passes
    };
    for (const auto& c : cases) {
        // A configuration of its own for each case, so that Image values from an earlier, longer
        // case cannot fill a gap in this one. The pictures themselves stay in the fixture's
        // folder.
        CTempConfig fresh;
        for (size_t i = 0; i < c.stored.size(); ++i) {
            // A skipped value still uses up its number: {a, "-", c} stores Image1 and Image3 under
            // a count of 3, and the load closes the gap to give {a, c}.
            if (c.stored[i] != "-")
                Set("Image" + std::to_string(i + 1), c.stored[i]);
        }
        Set("NumImages", static_cast<DWORD>(c.stored.size()));
        CSaverSettings settings;
        EXPECT_EQ(Images(settings), c.loaded) << c.stored.size();
    }
}

TEST_F(SettingsTest, CountBoundsWhatIsRead)
{
    std::string a = Picture("a.bmp"), b = Picture("b.bmp");
    Set("Image1", a);
    Set("Image2", b);
    Set("Image03", b); // not a name "Image%d" makes
    Set("image4", a);  // names compare without case
    // The count is taken as signed, so 0x80000000 and 0xFFFFFFFF are negative and load nothing. A
    // count of 3 reaches the missing Image3 and gives {a, b}; 4 also takes in image4. With
    // 0x7FFFFFFF the same three pictures must come back in reasonable time, which trying every
    // number by name would not allow.
    const struct {
        DWORD dwCount;
        CStringArray loaded;
    } cases[] = {
        {0, {}}, {0xFFFFFFFF, {}}, {0x80000000, {}}, {1, {a}}, {3, {a, b}}, {4, {a, b, a}}, {0x7FFFFFFF, {a, b, a}},
    };
    for (const auto& c : cases) {
        Set("NumImages", c.dwCount);
        CSaverSettings settings;
        EXPECT_EQ(Images(settings), c.loaded) << c.dwCount;
    }
}

TEST_F(SettingsTest, DeletedPictureIsDroppedOnLoadAndGoneAfterSave)
{
    std::string a = Picture("a.bmp"), b = Picture("b.bmp");
    {
        CSaverSettings settings;
        settings.AddImage(a);
        settings.AddImage(b);
        ASSERT_TRUE(settings.Save());
    }
    // The removal has to fall between the save and the next constructor, since existence is
    // checked on load.
    std::filesystem::remove(a);
    CSaverSettings settings;
    EXPECT_EQ(Images(settings), CStringArray{b});
    // Still stored until the next save.
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image1"), a);
    // Saving writes the list as loaded, so b moves from Image2 to Image1 and the count drops from
    // 2 to 1.
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 1u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image1"), b);
}

TEST_F(SettingsTest, SavingAShorterListLeavesTheValuesAboveItsCount)
{
    std::vector<std::string> five;
    for (int i = 1; i <= 5; ++i)
        five.push_back(Picture("p" + std::to_string(i) + ".bmp"));
    CSaverSettings settings;
    settings.SetImages(five);
    ASSERT_TRUE(settings.Save());
    // The new list is the last two pictures in reverse, so every number it uses gets a different
    // path from the one stored before.
    settings.RemoveAllImages();
    settings.AddImage(five[4]);
    settings.AddImage(five[3]);
    ASSERT_TRUE(settings.Save());

    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "NumImages"), 2u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image1"), five[4]);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image2"), five[3]);
    // Image3 to Image5 still hold p3 to p5 from the first save. Only the count keeps them out of
    // the list, so it must be written along with the pictures.
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Image" + std::to_string(i)), five[i - 1]);
    CSaverSettings reloaded;
    EXPECT_EQ(Images(reloaded), (CStringArray{five[4], five[3]}));
}

TEST_F(SettingsTest, SaveWritesEveryValueInOrderWithItsType)
{
    std::string a = Picture("a.bmp");
    CSaverSettings settings;
    settings.SetSpeed(100);
    settings.SetEnableTransitions(TRUE);
    settings.SetEnableMusic(TRUE);
    settings.SetMidiFileName("/m.mid");
    settings.AddImage(a);
    settings.AddImage(a); // twice is stored twice
    EXPECT_FALSE(std::filesystem::exists(m_config.UserFile())) << "setters only change the object";
    ASSERT_TRUE(settings.Save());

    auto pRoot = StoredRoot();
    const CRegKeyNode* pKey = pRoot->FindPath({"SOFTWARE", "Corvale Software", "PixSav", "Config"});
    ASSERT_NE(pKey, nullptr);
    // The expected bytes as stored: numbers are four bytes, lowest first, and a string includes
    // its closing zero. EnableSound was not set here, yet it is written with its default of 0.
    const struct {
        const char* name;
        DWORD dwType;
        std::vector<BYTE> data;
    } expected[] = {
        {"Speed", REG_DWORD, {100, 0, 0, 0}},
        {"EnableTransitions", REG_DWORD, {1, 0, 0, 0}},
        {"EnableSound", REG_DWORD, {0, 0, 0, 0}},
        {"EnableMusic", REG_DWORD, {1, 0, 0, 0}},
        {"MidiFileName", REG_SZ, {'/', 'm', '.', 'm', 'i', 'd', 0}},
        {"NumImages", REG_DWORD, {2, 0, 0, 0}},
    };
    // Six fixed values plus two pictures make eight. This has to be an ASSERT, because the indexes
    // below, up to 7, rely on it.
    ASSERT_EQ(pKey->GetValues().size(), std::size(expected) + 2);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const CRegValue& value = pKey->GetValues()[i];
        EXPECT_EQ(value.m_strName, expected[i].name);
        EXPECT_EQ(value.m_dwType, expected[i].dwType) << expected[i].name;
        EXPECT_EQ(value.m_data, expected[i].data) << expected[i].name;
    }
    EXPECT_EQ(pKey->GetValues()[6].m_strName, "Image1");
    EXPECT_EQ(pKey->GetValues()[7].m_strName, "Image2");
    CSaverSettings reloaded;
    EXPECT_EQ(Images(reloaded), (CStringArray{a, a}));
    EXPECT_EQ(reloaded.GetSpeed(), 100);
}

TEST_F(SettingsTest, SaveKilledHalfwayLeavesTheOldSettingsOrTheNew)
{
    // Two complete settings, saved in turn until the saver is killed: any
    // mix of the two (a new count over old pictures) would lose pictures.
    CStringArray lists[2];
    for (int i = 0; i < 6; ++i)
        lists[0].push_back(Picture("first" + std::to_string(i) + ".bmp"));
    for (int i = 0; i < 3; ++i)
        lists[1].push_back(Picture("second" + std::to_string(i) + ".bmp"));
    for (int round = 0; round < 20; ++round) {
        int fds[2];
        // The child reports each finished save through the pipe. Without that, the parent could
        // kill it before anything was stored, and the load would find defaults.
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            // The child must not return into gtest, or the remaining tests would run twice. It
            // loops until it is killed, or leaves through _exit when a save or a report fails.
            CSaverSettings settings;
            for (int n = 0;; ++n) {
                settings.SetImages(lists[n % 2]);
                settings.SetSpeed(n % 2 == 0 ? 10 : 20);
                settings.SetMidiFileName(n % 2 == 0 ? "/first.mid" : "/second.mid");
                if (!settings.Save() || ::write(fds[1], &n, sizeof n) != sizeof n)
                    ::_exit(1);
            }
        }
        ::close(fds[1]);
        // The parent has closed its own write end, so if the child dies early the read returns 0
        // and the assertion fails instead of waiting forever.
        int n = 0;
        // Waits for one to four finished saves depending on the round, so the kill follows now one
        // list, now the other. The child goes on saving meanwhile, which is what lets the kill
        // land inside a save.
        for (int k = 0; k < 1 + round % 4; ++k)
            ASSERT_EQ(::read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
        ::kill(pid, SIGKILL);
        int status;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(fds[0]);
        // A child that left through _exit(1) had a failed save, and that must not count as a kill.
        // It also shows that a saver killed in an earlier round does not block later saves.
        ASSERT_TRUE(WIFSIGNALED(status));

        CSaverSettings loaded;
        // The speed tells which of the two settings was stored last; the file name and the
        // pictures must then belong to the same one. Either is a valid outcome, since the moment
        // of the kill is not known.
        int which = loaded.GetSpeed() == 10 ? 0 : 1;
        ASSERT_TRUE(loaded.GetSpeed() == 10 || loaded.GetSpeed() == 20) << round;
        EXPECT_EQ(loaded.GetMidiFileName(), which == 0 ? "/first.mid" : "/second.mid") << round;
        EXPECT_EQ(Images(loaded), lists[which]) << round;
    }
}

TEST_F(SettingsTest, ReplacingTheListInMemoryStoresNothing)
{
    std::string a = Picture("a.bmp"), b = Picture("b.bmp");
    CSaverSettings settings;
    settings.AddImage(a);
    ASSERT_TRUE(settings.Save());
    std::string before = CTempConfig::ReadText(m_config.UserFile());
    // SetImages takes the list unchecked, duplicates and missing files included; such entries are
    // dropped by a load, not here.
    settings.SetImages({b, b, "/not/even/existing.png"});
    EXPECT_EQ(Images(settings), (CStringArray{b, b, "/not/even/existing.png"}));
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), before);
}

TEST_F(SettingsTest, StringsOfMoreThan259CharactersReadEmpty)
{
    // The limit is on reading: the write of 260 characters succeeds, but the read gives an empty
    // string, not the first 259.
    for (size_t n : {0, 1, 258, 259, 260, 1000}) {
        std::string text(n, 'x');
        Set("MidiFileName", text);
        CString expected = n <= 259 ? text : "";
        EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "MidiFileName"), expected) << n;
    }
}

TEST_F(SettingsTest, AnyValueTypeIsRead)
{
    // A number is made from up to four bytes of any type, lowest first, with missing ones taken as
    // zero: {0x34, 0x12} gives 0x1234. More than four bytes give 0, which is why the REG_QWORD
    // holding 1 reads as 0. Text runs to the first zero byte, or to the end of the data when there
    // is none.
    const struct {
        DWORD dwType;
        std::vector<BYTE> data;
        DWORD dwNumber;
        const char* text;
    } cases[] = {
        {REG_DWORD, {0x2a, 0, 0, 0}, 42, "*"},
        {REG_BINARY, {0x34, 0x12}, 0x1234, "4\x12"},
        {REG_SZ, {'5', 0}, 0x35, "5"},
        {REG_SZ, {'a', 'b', 'c', 'd', 0}, 0, "abcd"}, // five bytes: too big for a number
        {REG_SZ, {'a', 0, 'b', 0}, 0x00620061, "a"},
        {REG_SZ, {'n', 'o', 'n', 'u', 'l'}, 0, "nonul"},
        {REG_BINARY, {}, 0, ""},
        {REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 0, "\x01"},
    };
    for (const auto& c : cases) {
        SetRaw("Value", c.dwType, c.data);
        EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Value"), c.dwNumber) << c.text;
        EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Value"), c.text);
    }
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Missing"), 0u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "No\\Such\\Key", "Value"), 0u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "No\\Such\\Key", "Value"), "");
}

TEST_F(SettingsTest, AValueThatCannotBeReadGivesTheCallersDefault)
{
    SetRaw("Zero", REG_DWORD, {0, 0, 0, 0});
    SetRaw("TooBig", REG_SZ, {'a', 'b', 'c', 'd', 0});
    // The fourth argument, 9, is returned when the key or value is missing or holds more than four
    // bytes. A caller can so tell a stored 0 from nothing stored.
    const struct {
        const char* keyPath;
        const char* name;
        DWORD dwExpected;
    } cases[] = {
        {kKey, "Zero", 0}, // a stored 0 is a value, not a missing one
        {kKey, "TooBig", 9},
        {kKey, "Missing", 9},
        {"No\\Such\\Key", "Value", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, c.keyPath, c.name, 9), c.dwExpected) << c.name;
}

TEST_F(SettingsTest, EveryTableRowIsSavedAndLoadedUnderItsValueName)
{
    {
        CSaverSettings settings;
        for (const CSettingInfo& info : kSettingTable) {
            if (info.m_kind != ESettingKind::Path)
                settings.SetValue(info.m_setting, info.m_nMax + 3);
        }
        settings.SetMidiFileName("/music/b.mid");
        ASSERT_TRUE(settings.Save());
    }
    for (const CSettingInfo& info : kSettingTable) {
        if (info.m_kind == ESettingKind::Path) {
            EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, info.m_pszValueName), "/music/b.mid");
        } else {
            EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, info.m_pszValueName), static_cast<DWORD>(info.m_nMax + 3))
                << info.m_pszValueName;
        }
        // Compares addresses: the lookup must return the table's own row, not an equal copy.
        EXPECT_EQ(FindSettingByCommand(info.m_pszCommand), &info);
    }
    CSaverSettings loaded;
    for (const CSettingInfo& info : kSettingTable) {
        if (info.m_kind != ESettingKind::Path) {
            EXPECT_EQ(loaded.GetValue(info.m_setting), info.m_nMax + 3) << info.m_pszValueName;
        }
    }
    EXPECT_EQ(FindSettingByCommand("Speed"), nullptr); // value names are not commands
}

TEST(SettingTableTest, ClampBringsANumberToTheNearestEndOfItsRange)
{
    // Both ends of the range stay as they are and the first number past the upper end comes back
    // to it. The store itself does not limit, so a stored 250 loads as 250 and is only brought
    // into range by this call.
    const struct {
        int nStored;
        int nClamped;
    } cases[] = {{-1, kMinSpeed},        {kMinSpeed, kMinSpeed},     {37, 37},
                 {kMaxSpeed, kMaxSpeed}, {kMaxSpeed + 1, kMaxSpeed}, {250, kMaxSpeed}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampSetting(ESetting::Speed, c.nStored), c.nClamped) << c.nStored;
}

TEST_F(SettingsTest, WriteFailuresAreReported)
{
    // A plain file named home stands where the path to the settings file needs a folder, so the
    // file can be neither found nor created.
    CTempConfig::WriteText(m_config.Root() / "home", "a file where the folder should be");
    EXPECT_NE(RegWriteString(HKEY_CURRENT_USER, kKey, "MidiFileName", "x"), ERROR_SUCCESS);
    EXPECT_NE(RegWriteDword(HKEY_CURRENT_USER, kKey, "Speed", 1), ERROR_SUCCESS);
    CSaverSettings settings;
    settings.SetSpeed(5);
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(settings.GetSaveError(), ERROR_BAD_PATHNAME);
    EXPECT_STREQ(DescribeRegistryError(settings.GetSaveError()), "bad path");
    // A failed save leaves the object's values alone, so the same object can save again once the
    // obstacle is gone, and that success resets the error.
    EXPECT_EQ(settings.GetSpeed(), 5);
    std::filesystem::remove(m_config.Root() / "home");
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(settings.GetSaveError(), ERROR_SUCCESS);
}

// A save that fails names the file and the system's own reason; a load
// of a file that cannot be read, or only in part, says which and why.
TEST_F(SettingsTest, FailedSavesCarryTheFileAndTheSystemsReason)
{
    const std::filesystem::path home = m_config.Root() / "home";
    // Each spoil function sets up one obstacle, and runs only when its case comes up. The folder
    // in place of the file gives a read error from Save, because the old file is read before the
    // new one is written.
    const struct {
        const char* pszCase;
        std::function<void()> spoil;
        LONG lError;
        int nErrno;
    } cases[] = {
        {"a file where the folder should be", [&] { CTempConfig::WriteText(home, "x"); }, ERROR_BAD_PATHNAME, ENOTDIR},
        {"a folder where the file should be", [&] { std::filesystem::create_directories(m_config.UserFile()); },
         ERROR_READ_FAULT, EISDIR},
        {"the file size limit reached",
         [&] {
             // Going over the file size limit raises SIGXFSZ, which ends the process by default.
             // Ignored, it lets the write fail with EFBIG instead.
             std::signal(SIGXFSZ, SIG_IGN);
             struct rlimit limit;
             ::getrlimit(RLIMIT_FSIZE, &limit);
             // Only the soft limit is lowered. The hard one must stay, or the process could not
             // raise the limit again.
             limit.rlim_cur = 16;
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         ERROR_WRITE_FAULT, EFBIG},
    };
    if (::geteuid() != 0) { // (the superuser may write anywhere)
        // The folder has to exist before its write permission is taken away; otherwise Save would
        // be stopped by something else or not at all.
        std::filesystem::create_directories(m_config.UserFile().parent_path());
        ::chmod(m_config.UserFile().parent_path().c_str(), 0500);
        CSaverSettings settings;
        EXPECT_FALSE(settings.Save());
        EXPECT_EQ(settings.GetSaveStatus().m_strReason, "Permission denied");
        ::chmod(m_config.UserFile().parent_path().c_str(), 0700);
        std::filesystem::remove_all(home);
    }
    for (const auto& c : cases) {
        c.spoil();
        CSaverSettings settings;
        settings.SetSpeed(5);
        // The result is kept and judged only after the size limit and the signal are back to
        // normal, since a failing EXPECT reports through output that the limit could cut off as
        // well.
        const BOOL bSaved = settings.Save();
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        EXPECT_FALSE(bSaved) << c.pszCase;
        EXPECT_EQ(settings.GetSaveError(), c.lError) << c.pszCase;
        const CRegistryFileStatus& status = settings.GetSaveStatus();
        EXPECT_EQ(status.m_strPath, m_config.UserFile().string()) << c.pszCase;
        EXPECT_EQ(status.m_nErrno, c.nErrno) << c.pszCase;
        EXPECT_EQ(status.m_strReason, std::strerror(c.nErrno)) << c.pszCase;
        // Takes the obstacle away so the same object can show that a successful save empties the
        // status. The second removal below leaves no home folder behind, which the next case needs
        // to put its own obstacle there.
        std::filesystem::remove_all(home);
        EXPECT_TRUE(settings.Save()) << c.pszCase;
        EXPECT_EQ(settings.GetSaveStatus().m_nErrno, 0);
        EXPECT_EQ(settings.GetSaveStatus().m_strReason, "");
        std::filesystem::remove_all(home);
    }
}

TEST_F(SettingsTest, ALoadSaysWhenTheFileCouldNotBeReadWhole)
{
    const std::string strHeader = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale Software\\PixSav\\Config]\n";
    {
        CSaverSettings nothing; // no file: the defaults, and no problem
        EXPECT_FALSE(nothing.HasLoadProblem());
    }
    CTempConfig::WriteText(m_config.UserFile(), strHeader + "\"Speed\"=dword:00000020\nnot a value\n");
    CSaverSettings damaged;
    EXPECT_TRUE(damaged.HasLoadProblem());
    // The digits are hexadecimal: 00000020 is 32.
    EXPECT_EQ(damaged.GetSpeed(), 32) << "what could be read is kept";
    // Damaged lines are a problem of their own kind: the read itself succeeded, so the error code
    // stays ERROR_SUCCESS and the skipped lines are counted instead. Code that looks only at
    // m_lError would miss them.
    EXPECT_EQ(damaged.GetLoadStatus().m_lError, ERROR_SUCCESS);
    EXPECT_EQ(damaged.GetLoadStatus().m_nSkippedLines, 1);
    EXPECT_EQ(damaged.GetLoadStatus().m_strPath, m_config.UserFile().string());
    EXPECT_EQ(damaged.GetLoadStatus().m_strReason.rfind("line 5 is damaged (", 0), 0u)
        << damaged.GetLoadStatus().m_strReason;

    std::filesystem::remove(m_config.UserFile());
    // Opening a pipe for reading waits until someone writes to it. The load must therefore look at
    // the kind of file first, or this test would hang. The old file is removed beforehand because
    // mkfifo fails on an existing path.
    ASSERT_EQ(::mkfifo(m_config.UserFile().c_str(), 0600), 0);
    CSaverSettings unreadable;
    EXPECT_TRUE(unreadable.HasLoadProblem());
    EXPECT_EQ(unreadable.GetSpeed(), 0);
    EXPECT_EQ(unreadable.GetLoadStatus().m_lError, ERROR_READ_FAULT);
    EXPECT_EQ(unreadable.GetLoadStatus().m_strReason, "not a regular file");

    std::filesystem::remove(m_config.UserFile());
    CTempConfig::WriteText(m_config.UserFile(), strHeader + "\"Speed\"=dword:00000020\n");
    if (::geteuid() != 0) { // (the superuser may read anything)
        ::chmod(m_config.UserFile().c_str(), 0);
        CSaverSettings denied;
        EXPECT_EQ(denied.GetLoadStatus().m_lError, ERROR_ACCESS_DENIED);
        EXPECT_EQ(denied.GetLoadStatus().m_strReason, "Permission denied");
        ::chmod(m_config.UserFile().c_str(), 0600);
    }
    CSaverSettings whole;
    EXPECT_FALSE(whole.HasLoadProblem());
    EXPECT_EQ(whole.GetLoadStatus().m_strReason, "");
}

TEST_F(SettingsTest, CompanionInstallDirIsReadFromTheMachineRoot)
{
    // Spelled "Software" here but "SOFTWARE" in the file: key names, like value names, compare
    // without case.
    const char* kStudio = "Software\\Corvale Software\\PixStudio";
    EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, kStudio, "InstallDir"), "");
    CTempConfig::WriteText(m_config.MachineFile(), "REGEDIT4\n\n"
                                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvale Software\\PixStudio]\n"
                                                   "\"InstallDir\"=\"/opt/pixstudio\"\n");
    // The earlier read found no file, and that must not be remembered: the text written since then
    // has to be seen. The same path under HKEY_CURRENT_USER stays empty, as the two roots have
    // separate files.
    EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, kStudio, "InstallDir"), "/opt/pixstudio");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kStudio, "InstallDir"), "");
}

TEST_F(SettingsTest, ProcessWideSettingsAreCreatedOnceAndLoaded)
{
    Set("Speed", 33);
    CSaverSettings* pSettings = GetSaverSettings();
    ASSERT_NE(pSettings, nullptr);
    // Callers share one object, so a second call must not build another, which would lose unsaved
    // changes made through the first.
    EXPECT_EQ(GetSaverSettings(), pSettings);
    pSettings->Load(); // the first use may have come before this test
    EXPECT_EQ(pSettings->GetSpeed(), 33);
}

} // namespace
