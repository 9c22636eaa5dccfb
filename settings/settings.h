// The saver's settings: the picture list, the speed, the three switches and
// the MIDI file, loaded from the user's registry and saved back on request.
#pragma once

#include "platform/registry/registry_store.h"
#include "platform/types/wintypes.h"
#include "settings/image_entry.h"
#include "settings/image_iterator.h"
#include "settings/setting_table.h"

#include <memory>
#include <vector>

class CSaverSettings {
public:
    // Loads from the registry.
    CSaverSettings();
    virtual ~CSaverSettings();
    CSaverSettings(const CSaverSettings&) = delete;
    CSaverSettings& operator=(const CSaverSettings&) = delete;

    // Reads every value; missing ones give the defaults, and pictures that
    // are missing or not .bmp are left out.
    void Load();
    // Writes every value, going on past failures; the file is replaced once,
    // with all of them. TRUE when all were stored. Picture values above the
    // new count are left as they are.
    BOOL Save();
    // Why the last Save failed: the first registry error code it met,
    // ERROR_SUCCESS after a Save that stored everything.
    LONG GetSaveError() const { return m_lSaveError; }
    // The same failure with its file and the system's errno and words
    // ("No space left on device").
    const CRegistryFileStatus& GetSaveStatus() const { return m_saveStatus; }
    // How the last Load read the file: TRUE when it could not be read, or
    // only in part (damaged lines left out); the file and the reason are
    // in the status.
    BOOL HasLoadProblem() const
    {
        return m_loadStatus.m_lError != ERROR_SUCCESS || m_loadStatus.m_nSkippedLines > 0 ? TRUE : FALSE;
    }
    const CRegistryFileStatus& GetLoadStatus() const { return m_loadStatus; }

    // A number or switch of the table by its row; a Path row reads as 0.
    int GetValue(ESetting setting) const { return m_anValues[static_cast<int>(setting)]; }
    void SetValue(ESetting setting, int nValue) { m_anValues[static_cast<int>(setting)] = nValue; }

    int GetSpeed() const { return GetValue(ESetting::Speed); }
    void SetSpeed(int nSpeed) { SetValue(ESetting::Speed, nSpeed); }
    BOOL GetEnableTransitions() const { return GetValue(ESetting::Transitions); }
    void SetEnableTransitions(BOOL bEnable) { SetValue(ESetting::Transitions, bEnable); }
    BOOL GetEnableSound() const { return GetValue(ESetting::Sound); }
    void SetEnableSound(BOOL bEnable) { SetValue(ESetting::Sound, bEnable); }
    BOOL GetEnableMusic() const { return GetValue(ESetting::Music); }
    void SetEnableMusic(BOOL bEnable) { SetValue(ESetting::Music, bEnable); }
    CString GetMidiFileName() const { return m_strMidiFileName; }
    void SetMidiFileName(const CString& path) { m_strMidiFileName = path; }

    // Appends without any check.
    void AddImage(const CString& path) { EditImages().push_back(path); }
    void RemoveAllImages() { m_pImages = std::make_shared<CStringArray>(); }
    // Replaces the list in memory only, as a demo or test does; nothing is
    // stored unless Save() is called.
    void SetImages(const CStringArray& images) { m_pImages = std::make_shared<CStringArray>(images); }
    // A new iterator at the first picture; the caller deletes it.
    CImageIterator* CreateImageIterator() const { return new CImageIterator(m_pImages.get()); }
    // The list as it is now, shared: a later change or load makes a new
    // list and leaves this one as it was, so a show can hold it without a
    // copy of every path.
    std::shared_ptr<const CStringArray> GetImageList() const { return m_pImages; }

    // Every stored picture value from "Image1" to "NumImages", as stored,
    // with the verdict Load() gives it. Missing values are not listed.
    std::vector<CImageEntry> ReadImageEntries() const;
    const CString& GetKeyPath() const { return m_strKeyPath; }

private:
    CStringArray& EditImages();

    std::shared_ptr<CStringArray> m_pImages; // never null
    int m_anValues[kSettingCount];
    CString m_strMidiFileName;
    CString m_strKeyPath;
    LONG m_lSaveError;
    CRegistryFileStatus m_saveStatus;
    CRegistryFileStatus m_loadStatus;
};

// The slide speed's range: 0 the slowest, 100 the fastest.
constexpr int kMinSpeed = GetSettingInfo(ESetting::Speed).m_nMin;
constexpr int kMaxSpeed = GetSettingInfo(ESetting::Speed).m_nMax;

// The process-wide settings, created and loaded on first use.
CSaverSettings* GetSaverSettings();
