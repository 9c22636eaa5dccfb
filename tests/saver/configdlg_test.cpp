// The configuration dialog's procedure on the in-memory dialog: what it
// shows from the store, what OK stores, what Cancel leaves, and every
// refusal of Add Image and Browse.
#include "platform/dialogs/memdialog.h"
#include "platform/host/scrnsave.h"
#include "platform/registry/registry_store.h"
#include "resources/dialog_2003_ids.h"
#include "resources/module.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "tests/registry/temp_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// These tests drive the dialog procedure through an in-memory dialog: they queue chooser answers,
// send commands, and compare the controls and message boxes with what ends up in the store. Two
// states matter, the settings file and the process-wide settings object. Store writes to the file
// alone, so a test that prepares values calls ResetSettings before Open to bring them into the
// object. Chooser answers must be queued before the command that asks for them.
const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";
const char kBmpRefusal[] = "This version only supports the BMP file format.";
constexpr int kIdImages = IDC_IMAGES, kIdAddImage = IDC_ADD_IMAGE, kIdRemoveImage = IDC_REMOVE_IMAGE,
              kIdSound = IDC_SOUND, kIdTransitions = IDC_TRANSITIONS, kIdMusic = IDC_MUSIC, kIdBrowse = IDC_BROWSE,
              kIdMidiFile = IDC_MIDI_FILE, kIdSpeed = IDC_SPEED;

// The temporary configuration is a member, so it is in place before SetUp runs and the settings
// load from the test's own file.
class ConfigDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The pictures folder lies beside the configuration home, not in it, so tests can delete
        // or block the home and keep their pictures.
        fs::create_directories(Folder());
        CString strError;
        ASSERT_TRUE(LoadDialogTemplate(GetPixsavModule(), kConfigureDialogTemplate, &m_template, &strError))
            << strError;
        // The settings object outlives a test, so it is reloaded here to drop what the previous
        // test left in it.
        ResetSettings();
    }

    // The process-wide settings as a new configuration process loads them.
    static void ResetSettings()
    {
        CSaverSettings* pSettings = GetSaverSettings();
        // The list is emptied first so that it holds just what the load finds.
        pSettings->RemoveAllImages();
        pSettings->Load();
    }

    fs::path Folder() const { return m_config.Root() / "pictures"; }
    // Creates the file and returns its full path. The content is the same two bytes under any
    // name, so tests that accept or refuse these files depend on the name and not on a readable
    // picture.
    CString File(const CString& strName) const
    {
        const fs::path path = Folder() / strName;
        CTempConfig::WriteText(path, "BM");
        return path.string();
    }

    std::unique_ptr<CMemoryDialog> Open()
    {
        // The dialog starts from the settings object as it is at this moment; changes made to the
        // object later are not what this dialog was opened with.
        auto pDlg = std::make_unique<CMemoryDialog>(m_template, &ScreenSaverConfigureDialog);
        EXPECT_TRUE(pDlg->Open());
        return pDlg;
    }
    // Add Image with a path from the chooser.
    static void AddImage(CMemoryDialog& dlg, const CString& strPath)
    {
        dlg.QueueChosenFile(strPath);
        // The procedure returns false for Add Image whether or not the file is accepted, so
        // callers have to look at the list and the messages.
        EXPECT_FALSE(dlg.Command(kIdAddImage));
    }

    // Writes behind the back of the settings object, as another process would. A failed ASSERT
    // here leaves just this helper: the test is marked as failed but runs on.
    static void Store(const char* pszName, DWORD dwValue)
    {
        ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, pszName, dwValue), ERROR_SUCCESS);
    }
    static void Store(const char* pszName, const CString& strValue)
    {
        ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, pszName, strValue), ERROR_SUCCESS);
    }
    static DWORD StoredDword(const char* pszName) { return RegReadDword(HKEY_CURRENT_USER, kKey, pszName); }
    static CString StoredString(const CString& strName) { return RegReadString(HKEY_CURRENT_USER, kKey, strName); }

    CTempConfig m_config;
    CDialogTemplate m_template;
};

TEST_F(ConfigDialogTest, NothingStoredOpensEmpty)
{
    auto pDlg = Open();
    EXPECT_TRUE(pDlg->GetListLines(kIdImages).empty());
    EXPECT_EQ(pDlg->GetTrackbarPos(kIdSpeed), 0);
    for (int nId : {kIdTransitions, kIdSound, kIdMusic})
        EXPECT_EQ(pDlg->IsDlgButtonChecked(nId), BST_UNCHECKED) << nId;
    EXPECT_EQ(pDlg->GetDlgItemText(kIdMidiFile), "");
    EXPECT_FALSE(pDlg->IsEnded());
    // A store without values also has no file, so a file appearing here could come only from
    // loading or opening.
    EXPECT_FALSE(fs::exists(m_config.UserFile())) << "opening must not write";
}

TEST_F(ConfigDialogTest, OpensWithTheStoredValues)
{
    const CString a = File("a.bmp"), b = File("b.BMP");
    // The pictures are numbered from 1 up to NumImages.
    Store("NumImages", 3);
    Store("Image1", b);
    Store("Image2", File("c.txt")); // dropped by the load, so not listed
    Store("Image3", a);
    Store("Speed", 37);
    Store("EnableTransitions", 1);
    Store("EnableMusic", 1);
    Store("MidiFileName", "/music/theme.mid");
    ResetSettings();
    auto pDlg = Open();
    // The order follows the stored numbers and not the names, and the dropped middle entry leaves
    // no gap.
    EXPECT_EQ(pDlg->GetListLines(kIdImages), (CStringArray{b, a}));
    EXPECT_EQ(pDlg->GetTrackbarPos(kIdSpeed), 37);
    EXPECT_EQ(pDlg->IsDlgButtonChecked(kIdTransitions), BST_CHECKED);
    EXPECT_EQ(pDlg->IsDlgButtonChecked(kIdSound), BST_UNCHECKED);
    EXPECT_EQ(pDlg->IsDlgButtonChecked(kIdMusic), BST_CHECKED);
    EXPECT_EQ(pDlg->GetDlgItemText(kIdMidiFile), "/music/theme.mid");
}

// Speeds are limited to 0 to 100 and any nonzero switch counts as on. OK then writes the corrected
// numbers back, even though nothing was changed in the dialog.
TEST_F(ConfigDialogTest, HandEditedValuesShowInRangeAndOkStoresThem)
{
    // 150 and 101 come down to 100, while 0xFFFFFFFB read as a signed number is -5 and goes up to
    // 0. The switch 0x100 has a zero low byte, so it would look off if it were cut down to one
    // byte.
    const struct {
        DWORD dwStoredSpeed, dwStoredSwitch;
        int nShownSpeed;
    } cases[] = {
        {150, 2, 100},
        {0xFFFFFFFB, 0xFFFFFFFF, 0}, // -5
        {101, 0x100, 100},
    };
    for (const auto& c : cases) {
        Store("Speed", c.dwStoredSpeed);
        Store("EnableSound", c.dwStoredSwitch);
        // Both values must be stored before this load, because the dialog shows what the settings
        // object holds.
        ResetSettings();
        auto pDlg = Open();
        EXPECT_EQ(pDlg->GetTrackbarPos(kIdSpeed), c.nShownSpeed) << c.dwStoredSpeed;
        EXPECT_EQ(pDlg->IsDlgButtonChecked(kIdSound), BST_CHECKED) << c.dwStoredSwitch;
        EXPECT_TRUE(pDlg->Command(IDOK));
        EXPECT_EQ(StoredDword("Speed"), static_cast<DWORD>(c.nShownSpeed));
        // The switch is stored as 1 whatever nonzero number was there before.
        EXPECT_EQ(StoredDword("EnableSound"), 1u);
    }
}

TEST_F(ConfigDialogTest, OkStoresEveryControlAndEndsWithTrue)
{
    const CString a = File("a.bmp"), b = File("b.bmp");
    auto pDlg = Open();
    AddImage(*pDlg, a);
    AddImage(*pDlg, b);
    AddImage(*pDlg, a); // the same picture twice is listed and stored twice
    pDlg->MoveTrackbar(kIdSpeed, 100);
    pDlg->ClickCheckBox(kIdTransitions);
    pDlg->ClickCheckBox(kIdSound);
    pDlg->TypeText(kIdMidiFile, "/music/typed.mid");
    EXPECT_TRUE(pDlg->Command(IDOK));
    EXPECT_TRUE(pDlg->IsEnded());
    // The dialog's result is separate from the return value of Command, which just says that the
    // message was handled.
    EXPECT_EQ(pDlg->GetResult(), TRUE);
    EXPECT_TRUE(pDlg->GetShownMessages().empty());
    EXPECT_EQ(StoredDword("NumImages"), 3u);
    EXPECT_EQ(StoredString("Image1"), a);
    EXPECT_EQ(StoredString("Image2"), b);
    EXPECT_EQ(StoredString("Image3"), a);
    EXPECT_EQ(StoredDword("Speed"), 100u);
    EXPECT_EQ(StoredDword("EnableTransitions"), 1u);
    EXPECT_EQ(StoredDword("EnableSound"), 1u);
    // The music box was not clicked, and its off state is stored as 0.
    EXPECT_EQ(StoredDword("EnableMusic"), 0u);
    EXPECT_EQ(StoredString("MidiFileName"), "/music/typed.mid");

    // The next saver process sees the same.
    CSaverSettings next;
    // A newly built settings object already holds the stored values without a call to Load, so it
    // stands in for another process.
    EXPECT_EQ(next.GetSpeed(), 100);
    // The caller owns the iterator, hence the unique_ptr.
    std::unique_ptr<CImageIterator> pIterator(next.CreateImageIterator());
    CStringArray images;
    for (pIterator->First(); !pIterator->IsDone(); pIterator->Next())
        images.push_back(pIterator->CurrentItem());
    EXPECT_EQ(images, (CStringArray{a, b, a}));
}

TEST_F(ConfigDialogTest, OkWithAnEmptyListStoresNoPictures)
{
    const CString a = File("a.bmp");
    Store("NumImages", 1);
    Store("Image1", a);
    ResetSettings();
    auto pDlg = Open();
    pDlg->SelectListLine(kIdImages, 0);
    pDlg->Command(kIdRemoveImage);
    EXPECT_TRUE(pDlg->Command(IDOK));
    // The stored count is what ends the list. Whether the old Image1 entry remains is not checked
    // here.
    EXPECT_EQ(StoredDword("NumImages"), 0u);
    CSaverSettings next;
    std::unique_ptr<CImageIterator> pIterator(next.CreateImageIterator());
    pIterator->First();
    EXPECT_TRUE(pIterator->IsDone());
}

TEST_F(ConfigDialogTest, CancelLeavesTheStoreUntouched)
{
    const CString a = File("a.bmp"), b = File("b.bmp");
    Store("NumImages", 1);
    Store("Image1", a);
    Store("Speed", 20);
    ResetSettings();
    // Taken after the preparing writes, so any later difference comes from the dialog.
    const std::string strBefore = CTempConfig::ReadText(m_config.UserFile());
    auto pDlg = Open();
    AddImage(*pDlg, b);
    pDlg->SelectListLine(kIdImages, 0);
    pDlg->Command(kIdRemoveImage);
    pDlg->MoveTrackbar(kIdSpeed, 90);
    pDlg->ClickCheckBox(kIdMusic);
    EXPECT_TRUE(pDlg->Command(IDCANCEL));
    EXPECT_TRUE(pDlg->IsEnded());
    EXPECT_EQ(pDlg->GetResult(), FALSE);
    // Comparing the whole text also catches a save that rewrites the file with the same values in
    // another form.
    EXPECT_EQ(CTempConfig::ReadText(m_config.UserFile()), strBefore);
    EXPECT_EQ(GetSaverSettings()->GetSpeed(), 20) << "the settings object changes only on OK";
}

TEST_F(ConfigDialogTest, RemoveDeletesTheSelectedLineOnly)
{
    const CString a = File("a.bmp"), b = File("b.bmp"), c = File("c.bmp");
    auto pDlg = Open();
    for (const CString& str : {a, b, c})
        AddImage(*pDlg, str);
    EXPECT_FALSE(pDlg->Command(kIdRemoveImage)); // nothing selected: nothing happens
    EXPECT_EQ(pDlg->GetListLines(kIdImages), (CStringArray{a, b, c}));
    // Lines count from 0, so this selects b.
    pDlg->SelectListLine(kIdImages, 1);
    EXPECT_FALSE(pDlg->Command(kIdRemoveImage));
    EXPECT_EQ(pDlg->GetListLines(kIdImages), (CStringArray{a, c}));
    EXPECT_FALSE(pDlg->Command(kIdRemoveImage)); // the selection went with its line
    EXPECT_EQ(pDlg->GetListLines(kIdImages), (CStringArray{a, c}));
}

TEST_F(ConfigDialogTest, AddImageTakesBitmapAndPhotoNamesAndRefusesTheRest)
{
    // One slash, 295 letters and four characters of extension make 300, well over the limit of
    // 259. The file does not exist, but neither does the accepted not-there-yet.bmp, so length is
    // what decides.
    const CString strLong = "/" + CString(295, 'p') + ".bmp"; // 300 bytes
    // The folder and the FIFO both have a bitmap's name, so refusing them takes a look at the kind
    // of file and not just the extension.
    const CString strFolder = (Folder() / "folder.bmp").string();
    fs::create_directory(strFolder);
    const CString strFifo = (Folder() / "pipe.bmp").string();
    ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
    const struct {
        CString strChosen;
        bool bListed;
        const char* pszSays; // in the message box, when refused
    } cases[] = {
        {File("photo.BMP"), true, nullptr},
        {File("photo.bmp.jpg"), true, nullptr}, // a JPEG by its extension, listed unread
        {File("phone.HEIC"), true, nullptr},
        {File("photo"), false, kBmpRefusal},
        {File("photo."), false, kBmpRefusal},
        {File("drawing.svg"), false, kBmpRefusal},
        {(Folder() / "not-there-yet.bmp").string(), true, nullptr}, // a typed name is kept
        {strLong, false, "longer than 259 bytes"},
        {strFolder, false, "not a picture file"},
        {strFifo, false, "not a picture file"},
    };
    // A new dialog for each case starts with an empty list and no messages, because no earlier
    // case pressed OK.
    for (const auto& c : cases) {
        auto pDlg = Open();
        AddImage(*pDlg, c.strChosen);
        EXPECT_EQ(pDlg->GetListLines(kIdImages), c.bListed ? CStringArray{c.strChosen} : CStringArray{}) << c.strChosen;
        if (c.pszSays == nullptr) {
            EXPECT_TRUE(pDlg->GetShownMessages().empty()) << c.strChosen;
        } else {
            ASSERT_EQ(pDlg->GetShownMessages().size(), 1u) << c.strChosen;
            const CMemoryDialog::CShownMessage& message = pDlg->GetShownMessages()[0];
            EXPECT_NE(message.m_strText.find(c.pszSays), CString::npos) << message.m_strText;
            EXPECT_EQ(message.m_nType, MB_OK);
        }
        EXPECT_FALSE(pDlg->IsEnded());
    }
}

TEST_F(ConfigDialogTest, SeveralPickedFilesAreAddedAndTheRefusedNamedInOneBox)
{
    const CString a = File("a.jpg"), b = File("b.bmp"), c = File("c.webp");
    const CString notes = File("notes.txt"), drawing = File("drawing.svg");
    auto pDlg = Open();
    // Accepted and refused names alternate, so the test shows that a refusal does not stop the
    // files after it.
    pDlg->QueueChosenFiles(CStringArray{a, notes, b, drawing, c});
    EXPECT_FALSE(pDlg->Command(kIdAddImage));
    ASSERT_EQ(pDlg->GetOpenFileRequests().size(), 1u);
    EXPECT_TRUE(pDlg->GetOpenFileRequests()[0].m_bMultiSelect);
    // Accepted files keep the order in which they were picked.
    EXPECT_EQ(pDlg->GetListLines(kIdImages), (CStringArray{a, b, c}));
    ASSERT_EQ(pDlg->GetShownMessages().size(), 1u);
    // The reason comes once, followed by the refused files in picking order, one to a line.
    EXPECT_EQ(pDlg->GetShownMessages()[0].m_strText, CString(kBmpRefusal) + "\n" + notes + "\n" + drawing);
}

// OK does not write the dialog's list as shown; it repeats the user's removals and additions on
// the list stored at that time. Otherwise a picture imported while the dialog was open would be
// lost.
TEST_F(ConfigDialogTest, OkAppliesTheDialogsChangesToTheListAsItIsThen)
{
    const CString a = File("a.bmp"), b = File("b.jpg"), c = File("c.png"), imported = File("imported.heic");
    Store("NumImages", 2);
    Store("Image1", a);
    Store("Image2", b);
    ResetSettings();
    auto pDlg = Open();
    // These steps turn the dialog's list from a, b into b, c, a.
    pDlg->SelectListLine(kIdImages, 0);
    pDlg->Command(kIdRemoveImage); // a goes
    AddImage(*pDlg, c);
    AddImage(*pDlg, a); // and comes back at the end
    // Meanwhile an import adds a photo to the stored list.
    Store("NumImages", 3);
    Store("Image3", imported);
    // The stored list is now a, b, imported. Removing a leaves b, imported, and adding c and a at
    // the end gives the four entries below. The settings are not reloaded by the test, so OK
    // itself has to look at the store again.
    EXPECT_TRUE(pDlg->Command(IDOK));
    EXPECT_EQ(StoredDword("NumImages"), 4u);
    EXPECT_EQ(StoredString("Image1"), b);
    EXPECT_EQ(StoredString("Image2"), imported);
    EXPECT_EQ(StoredString("Image3"), c);
    EXPECT_EQ(StoredString("Image4"), a);
}

TEST_F(ConfigDialogTest, ChoosersUseTheirFiltersAndCancellingChangesNothing)
{
    auto pDlg = Open();
    pDlg->TypeText(kIdMidiFile, "/music/old.mid");
    // An empty optional stands for a chooser the user cancelled.
    pDlg->QueueChosenFile(std::nullopt);
    pDlg->Command(kIdAddImage);
    pDlg->QueueChosenFile(std::nullopt);
    pDlg->Command(kIdBrowse);
    ASSERT_EQ(pDlg->GetFileFilters().size(), 2u);
    // Pictures first, from the photo engine's own list, then the bitmaps and every file.
    const CString strPictures = pDlg->GetFileFilters()[0];
    // rfind with start position 0 can match just at the beginning, so this tests for a prefix.
    EXPECT_EQ(strPictures.rfind("Pictures|*.bmp;*.BMP;*.jpg;*.JPG;", 0), 0u) << strPictures;
    // The semicolons on both sides make sure a whole pattern is found and not part of a longer
    // one.
    for (const char* pszPattern : {";*.heic;", ";*.AVIF;", ";*.webp;", ";*.tiff;"})
        EXPECT_NE(strPictures.find(pszPattern), CString::npos) << pszPattern;
    // Labels and patterns alternate between bars, and a double bar ends the list.
    EXPECT_NE(strPictures.find("|Windows Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*||"), CString::npos);
    EXPECT_EQ(pDlg->GetFileFilters()[1], "Midi File (*.mid)|*.mid|All files (*.*)|*.*||");
    ASSERT_EQ(pDlg->GetOpenFileRequests().size(), 2u);
    EXPECT_EQ(pDlg->GetOpenFileRequests()[0].m_strTitle, "Add Pictures");
    EXPECT_EQ(pDlg->GetOpenFileRequests()[1].m_strTitle, "Choose a MIDI File");
    EXPECT_FALSE(pDlg->GetOpenFileRequests()[1].m_bMultiSelect) << "one MIDI file";
    EXPECT_TRUE(pDlg->GetListLines(kIdImages).empty());
    EXPECT_EQ(pDlg->GetDlgItemText(kIdMidiFile), "/music/old.mid");
    EXPECT_TRUE(pDlg->GetShownMessages().empty());
}

TEST_F(ConfigDialogTest, BrowseTakesAnyNameWithoutTouchingTheMusicSwitch)
{
    // One slash, 295 letters and the extension make 300 bytes, beyond what Add Image accepts as
    // well.
    const CString strLong = "/" + CString(295, 'm') + ".mid";
    const struct {
        CString strChosen;
        CString strShown;
    } cases[] = {
        {"/music/theme.mid", "/music/theme.mid"},
        {"/music/theme.kar", "/music/theme.kar"}, // any extension
        {strLong, "/music/before.mid"},           // refused: too long to read back
    };
    for (const auto& c : cases) {
        auto pDlg = Open();
        // Typing the text first gives every case the same start, since the OK of the case before
        // has stored a name of its own.
        pDlg->TypeText(kIdMidiFile, "/music/before.mid");
        pDlg->QueueChosenFile(c.strChosen);
        EXPECT_FALSE(pDlg->Command(kIdBrowse));
        EXPECT_EQ(pDlg->GetDlgItemText(kIdMidiFile), c.strShown);
        // A name that was taken over brings no message; a refused one brings exactly one and
        // leaves the old text standing.
        EXPECT_EQ(pDlg->GetShownMessages().size(), c.strShown == c.strChosen ? 0u : 1u);
        EXPECT_EQ(pDlg->IsDlgButtonChecked(kIdMusic), BST_UNCHECKED);
        EXPECT_TRUE(pDlg->Command(IDOK));
        // For the refused name this confirms that the earlier text is what gets stored.
        EXPECT_EQ(StoredString("MidiFileName"), c.strShown);
        EXPECT_EQ(StoredDword("EnableMusic"), 0u);
    }
}

TEST_F(ConfigDialogTest, AFailedSaveSaysWhyAndKeepsTheDialogOpen)
{
    const CString a = File("a.bmp");
    // A file where the settings folder's parent should be: nothing can be stored.
    CTempConfig::WriteText(m_config.Root() / "home", "not a folder");
    // With a plain file called home, no folder can be created below it, which is where the reason
    // Not a directory comes from.
    auto pDlg = Open();
    AddImage(*pDlg, a);
    pDlg->MoveTrackbar(kIdSpeed, 60);
    // The command counts as handled even though the save failed; that the dialog stays open shows
    // in IsEnded.
    EXPECT_TRUE(pDlg->Command(IDOK));
    EXPECT_FALSE(pDlg->IsEnded());
    // One box in total, so opening the dialog and adding the picture reported nothing.
    ASSERT_EQ(pDlg->GetShownMessages().size(), 1u);
    const CString& strText = pDlg->GetShownMessages()[0].m_strText;
    EXPECT_EQ(strText, "The settings could not be saved to " + m_config.UserFile().string() + ": Not a directory.");
    EXPECT_EQ(pDlg->GetShownMessages()[0].m_nType, MB_OK);
    // The object still has the speed it was loaded with and not the 60 from the trackbar, so it
    // does not run ahead of the store.
    EXPECT_EQ(GetSaverSettings()->GetSpeed(), 0) << "the settings object keeps what the store holds";
    EXPECT_EQ(pDlg->GetListLines(kIdImages), (CStringArray{a})) << "the dialog keeps the user's changes";

    // Once the store can be written, a later OK saves and ends.
    fs::remove(m_config.Root() / "home");
    // The same dialog is used again, so the values stored below come from the changes it kept
    // through the failure.
    EXPECT_TRUE(pDlg->Command(IDOK));
    EXPECT_TRUE(pDlg->IsEnded());
    EXPECT_EQ(pDlg->GetResult(), TRUE);
    EXPECT_EQ(StoredDword("Speed"), 60u);
    EXPECT_EQ(StoredString("Image1"), a);
}

// A settings file that cannot be read, or only in part, is told when the
// dialog opens, with the file and the reason; the dialog shows what was read.
TEST_F(ConfigDialogTest, ASettingsFileThatCannotBeReadIsToldOnOpening)
{
    const CString a = File("a.bmp");
    const std::string strFile = m_config.UserFile().string();
    const std::string strHeader = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale Software\\PixSav\\Config]\n";
    const struct {
        const char* pszCase;
        // The file is made by a function that runs when its case comes up. Making both while the
        // table is built would not work, as they need the same path, once as a file and once as a
        // folder.
        std::function<void()> make;
        CString strSays;
        int nSpeed;
        CStringArray images;
    } cases[] = {
        {"damaged",
         [&] {
             CTempConfig::WriteText(m_config.UserFile(), strHeader +
                                                             "\"Speed\"=dword:00000030\n\"NumImages\"=dword:1\n" +
                                                             "\"Image1\"=\"" + a + "\"\nEnable\n");
         },
         "Part of the settings could not be read from " + strFile +
             ": line 7 is damaged (not a key, a value or a comment).\nThe dialog shows the settings that could be "
             "read; OK saves them and keeps a copy of the damaged file.",
         48, CStringArray{a}},
        {"not a file", [&] { fs::create_directories(m_config.UserFile()); },
         "The settings could not be read from " + strFile + ": Is a directory.\nThe dialog shows the default settings.",
         0, CStringArray{}},
    };
    for (const auto& c : cases) {
        // Clears the file or folder of the case before; the picture survives because it is kept
        // outside the home.
        fs::remove_all(m_config.Root() / "home");
        c.make();
        // The load has to come after the file is made, as this is where the damage is met.
        ResetSettings();
        auto pDlg = Open();
        ASSERT_EQ(pDlg->GetShownMessages().size(), 1u) << c.pszCase;
        EXPECT_EQ(pDlg->GetShownMessages()[0].m_strText, c.strSays) << c.pszCase;
        EXPECT_EQ(pDlg->GetShownMessages()[0].m_nType, MB_OK);
        EXPECT_EQ(pDlg->GetTrackbarPos(kIdSpeed), c.nSpeed) << c.pszCase;
        EXPECT_EQ(pDlg->GetListLines(kIdImages), c.images) << c.pszCase;
        EXPECT_FALSE(pDlg->IsEnded());
    }
    // With the home gone there is no settings file at all, and opening stays silent: a missing
    // file is not a read failure.
    fs::remove_all(m_config.Root() / "home");
    ResetSettings();
    EXPECT_TRUE(Open()->GetShownMessages().empty()) << "a file read whole is not told";
}

TEST_F(ConfigDialogTest, OtherMessagesAndCommandsAreNotHandled)
{
    auto pDlg = Open();
    // The procedure is called directly because this is a message and not a command. False tells
    // the host that the procedure did not deal with it.
    EXPECT_FALSE(ScreenSaverConfigureDialog(pDlg->GetSafeHwnd(), WM_PAINT, 0, 0));
    EXPECT_FALSE(pDlg->Command(kIdSound)); // a check box click
    EXPECT_FALSE(pDlg->Command(999));
    EXPECT_FALSE(pDlg->IsEnded());
}

} // namespace
