// The configuration dialog's procedure: fills the controls from the
// settings, lets the user build the picture list (bitmaps and photos) and
// choose a MIDI file, and on OK copies every control back and saves; the
// list's additions and removals go to the list as it is then, so what an
// import added meanwhile stays. Cancel stores nothing.
#include "photo/photoformat.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/messagebox.h"
#include "platform/files/file.h"
#include "platform/host/scrnsave.h"
#include "platform/registry/registry_store.h"
#include "resources/dialog_2003_ids.h"
#include "resources/module.h"
#include "settings/file_path.h"
#include "settings/registry_access.h"
#include "settings/settings.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Control ids of template 2003, as its text form names them.
constexpr int kIdImages = IDC_IMAGES;
constexpr int kIdAddImage = IDC_ADD_IMAGE;
constexpr int kIdRemoveImage = IDC_REMOVE_IMAGE;
constexpr int kIdSound = IDC_SOUND;
constexpr int kIdTransitions = IDC_TRANSITIONS;
constexpr int kIdMusic = IDC_MUSIC;
constexpr int kIdBrowse = IDC_BROWSE;
constexpr int kIdMidiFile = IDC_MIDI_FILE;
constexpr int kIdSpeed = IDC_SPEED;

// The control that shows each setting of the table.
struct CSettingControl {
    ESetting m_setting;
    int m_nId;
};
constexpr CSettingControl kSettingControls[] = {
    {ESetting::Speed, kIdSpeed}, {ESetting::Transitions, kIdTransitions}, {ESetting::Sound, kIdSound},
    {ESetting::Music, kIdMusic}, {ESetting::MidiFile, kIdMidiFile},
};

const char kCaption[] = "Pixwell Screen Saver";
const char kMidiFilter[] = "Midi File (*.mid)|*.mid|All files (*.*)|*.*||";
const char kAddImageTitle[] = "Add Pictures";
const char kBrowseTitle[] = "Choose a MIDI File";

// "Pictures" first (bitmaps and the photo engine's extensions, in both
// cases), then bitmaps alone and every file.
CString PictureFilter()
{
    CString strPatterns;
    for (const std::string& ext : GetPhotoExtensions()) {
        CString upper = ext;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        strPatterns += (strPatterns.empty() ? "*." : ";*.") + ext + ";*." + upper;
    }
    return "Pictures|" + strPatterns + "|Windows Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*||";
}

// The list as the dialog opened with it: OK compares the dialog's list
// with it to know what was added and removed.
std::shared_ptr<const CStringArray>& OpenedList()
{
    static std::shared_ptr<const CStringArray> pOpened;
    return pOpened;
}

void Tell(CDialog* pDlg, const CString& strText)
{
    pDlg->MessageBox(strText, kCaption, MB_OK);
}

// A longer path reads back empty from the store, so the entry would
// vanish on the next load.
bool RefuseLongPath(CDialog* pDlg, const CString& strPath)
{
    if (strPath.size() <= kMaxReadableString) {
        return false;
    }
    Tell(pDlg, "This path is longer than " + std::to_string(kMaxReadableString) +
                   " bytes, more than the saver can read back:\n" + strPath);
    return true;
}

// The stored switch as a box: any value other than 0 shows checked.
UINT CheckState(BOOL bValue)
{
    return bValue != FALSE ? BST_CHECKED : BST_UNCHECKED;
}

BOOL IsChecked(CDialog* pDlg, int nId)
{
    return pDlg->IsDlgButtonChecked(nId) == BST_CHECKED ? TRUE : FALSE;
}

// A settings file that could not be read, or only in part: the dialog
// shows what was read, and says so.
void TellLoadProblem(CDialog* pDlg, const CSaverSettings& settings)
{
    if (!settings.HasLoadProblem()) {
        return;
    }
    const CRegistryFileStatus& status = settings.GetLoadStatus();
    if (status.m_lError != ERROR_SUCCESS) {
        Tell(pDlg, "The settings could not be read from " + status.m_strPath + ": " + status.m_strReason +
                       ".\nThe dialog shows the default settings.");
    } else {
        Tell(pDlg, "Part of the settings could not be read from " + status.m_strPath + ": " + status.m_strReason +
                       ".\nThe dialog shows the settings that could be read; OK saves them and keeps a copy of the "
                       "damaged file.");
    }
}

void InitDialog(CDialog* pDlg)
{
    AfxSetResourceHandle(GetPixsavModule());
    CSaverSettings* pSettings = GetSaverSettings();
    OpenedList() = pSettings->GetImageList();
    for (const CString& strPath : *OpenedList()) {
        pDlg->AddListString(kIdImages, strPath);
    }
    for (const CSettingControl& control : kSettingControls) {
        switch (GetSettingInfo(control.m_setting).m_kind) {
        case ESettingKind::Number: {
            const CSettingInfo& info = GetSettingInfo(control.m_setting);
            pDlg->SetTrackbarRange(control.m_nId, info.m_nMin, info.m_nMax);
            // A hand-edited number outside the range shows at the nearest end.
            pDlg->SetTrackbarPos(control.m_nId,
                                 ClampSetting(control.m_setting, pSettings->GetValue(control.m_setting)));
            break;
        }
        case ESettingKind::Switch:
            pDlg->CheckDlgButton(control.m_nId, CheckState(pSettings->GetValue(control.m_setting)));
            break;
        case ESettingKind::Path: pDlg->SetDlgItemText(control.m_nId, pSettings->GetMidiFileName()); break;
        }
    }
    TellLoadProblem(pDlg, *pSettings);
}

// Everything OK changes in the settings object, to put back when the save
// fails: the dialog stays open and the object keeps what the store holds.
struct CSettingsCopy {
    CStringArray m_images;
    int m_anValues[kSettingCount];
    CString m_strMidi;

    explicit CSettingsCopy(const CSaverSettings& settings) : m_strMidi(settings.GetMidiFileName())
    {
        for (const CSettingInfo& info : kSettingTable) {
            m_anValues[static_cast<int>(info.m_setting)] = settings.GetValue(info.m_setting);
        }
        std::unique_ptr<CImageIterator> pIterator(settings.CreateImageIterator());
        for (pIterator->First(); !pIterator->IsDone(); pIterator->Next()) {
            m_images.push_back(pIterator->CurrentItem());
        }
    }
    void Restore(CSaverSettings* pSettings) const
    {
        pSettings->SetImages(m_images);
        for (const CSettingInfo& info : kSettingTable) {
            pSettings->SetValue(info.m_setting, m_anValues[static_cast<int>(info.m_setting)]);
        }
        pSettings->SetMidiFileName(m_strMidi);
    }
};

// The list as it is now with the dialog's changes: each line removed from
// the opened list removed once (when still there), each line added
// appended, in the dialog's order.
CStringArray ApplyListChanges(const CStringArray& opened, const CStringArray& lines, const CStringArray& current)
{
    // Lines are only removed or appended: the longest start of the lines
    // that the opened list holds in order is what was kept, the rest was
    // added, and what the kept lines skip was removed.
    std::vector<bool> kept(opened.size(), false);
    size_t nLine = 0, nFrom = 0;
    for (; nLine < lines.size(); ++nLine) {
        auto it = std::find(opened.begin() + static_cast<std::ptrdiff_t>(nFrom), opened.end(), lines[nLine]);
        if (it == opened.end()) {
            break;
        }
        nFrom = static_cast<size_t>(it - opened.begin());
        kept[nFrom++] = true;
    }
    CStringArray removed;
    for (size_t i = 0; i < opened.size(); ++i) {
        if (!kept[i]) {
            removed.push_back(opened[i]);
        }
    }
    const CStringArray added(lines.begin() + static_cast<std::ptrdiff_t>(nLine), lines.end());
    CStringArray result = current;
    for (const CString& strPath : removed) {
        if (auto it = std::find(result.begin(), result.end(), strPath); it != result.end()) {
            result.erase(it);
        }
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

void OnOk(CDialog* pDlg)
{
    CSaverSettings* pSettings = GetSaverSettings();
    const CSettingsCopy before(*pSettings);
    CStringArray lines;
    const int nLines = pDlg->GetListCount(kIdImages);
    for (int i = 0; i < nLines; ++i) {
        lines.push_back(pDlg->GetListText(kIdImages, i));
    }
    // The list is read again and saved under one hold of the store's lock:
    // an import between the read and the save cannot be lost.
    CRegistryLock lock(HKEY_CURRENT_USER);
    const std::shared_ptr<const CStringArray> pOpened = OpenedList() != nullptr ? OpenedList()
                                                                                : std::make_shared<CStringArray>();
    CStringArray current;
    {
        CSaverSettings now;
        current = *now.GetImageList();
    }
    pSettings->SetImages(ApplyListChanges(*pOpened, lines, current));
    for (const CSettingControl& control : kSettingControls) {
        switch (GetSettingInfo(control.m_setting).m_kind) {
        case ESettingKind::Number: pSettings->SetValue(control.m_setting, pDlg->GetTrackbarPos(control.m_nId)); break;
        case ESettingKind::Switch: pSettings->SetValue(control.m_setting, IsChecked(pDlg, control.m_nId)); break;
        case ESettingKind::Path: pSettings->SetMidiFileName(pDlg->GetDlgItemText(control.m_nId)); break;
        }
    }
    if (!pSettings->Save()) {
        const CRegistryFileStatus status = pSettings->GetSaveStatus();
        before.Restore(pSettings);
        Tell(pDlg, "The settings could not be saved to " + status.m_strPath + ": " + status.m_strReason + ".");
        return;
    }
    OpenedList() = pSettings->GetImageList();
    pDlg->EndDialog(TRUE);
}

void OnAddImage(CDialog* pDlg)
{
    CStringArray paths;
    if (!pDlg->GetOpenFileNames(COpenFileRequest{kAddImageTitle, PictureFilter(), TRUE}, &paths)) {
        return;
    }
    // Bitmaps and photos are listed by their path, unread, as chosen; the
    // show reads them. The others are named together in one box.
    CStringArray refused;
    for (const CString& strPath : paths) {
        if (!HasPictureExtension(strPath)) {
            refused.push_back(strPath);
            continue;
        }
        if (RefuseLongPath(pDlg, strPath)) {
            continue;
        }
        // A typed name of a file that does not exist is kept (the next load
        // drops it); a folder, pipe or device would stall the show.
        CFileStatus status;
        if (CFile::GetStatus(strPath.c_str(), status) && !status.m_bRegular) {
            Tell(pDlg, strPath + " is not a picture file but a folder, a pipe or a device.");
            continue;
        }
        pDlg->AddListString(kIdImages, strPath);
    }
    if (!refused.empty()) {
        CString strText = "This version only supports the BMP file format.";
        for (const CString& strName : refused) {
            strText.append("\n").append(strName);
        }
        Tell(pDlg, strText);
    }
}

void OnRemoveImage(CDialog* pDlg)
{
    const int nSelection = pDlg->GetListSelection(kIdImages);
    if (nSelection >= 0) {
        pDlg->DeleteListString(kIdImages, nSelection);
    }
}

void OnBrowse(CDialog* pDlg)
{
    CStringArray paths;
    if (pDlg->GetOpenFileNames(COpenFileRequest{kBrowseTitle, kMidiFilter, FALSE}, &paths) && !paths.empty() &&
        !RefuseLongPath(pDlg, paths.front())) {
        pDlg->SetDlgItemText(kIdMidiFile, paths.front());
    }
}

} // namespace

BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    CDialog* pDlg = CDialog::FromHandle(hDlg);
    if (pDlg == nullptr) {
        return FALSE;
    }
    switch (message) {
    case WM_INITDIALOG: InitDialog(pDlg); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnOk(pDlg); return TRUE;
        case IDCANCEL: pDlg->EndDialog(FALSE); return TRUE;
        case kIdAddImage: OnAddImage(pDlg); return FALSE;
        case kIdRemoveImage: OnRemoveImage(pDlg); return FALSE;
        case kIdBrowse: OnBrowse(pDlg); return FALSE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
