// Every stored setting but the picture list, in one table: its registry
// value, its name on the pixsav-settings command line, its kind, default and
// range. Loading, saving, the dialog and pixsav-settings all read it.
#pragma once

#include "platform/types/wintypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

enum class ESetting { Speed, Transitions, Sound, Music, MidiFile };

enum class ESettingKind {
    Number, // a whole number in [m_nMin, m_nMax], stored as a DWORD
    Switch, // on (any value but 0) or off, stored as a DWORD
    Path,   // a file path, stored as a string; "" for none
};

struct CSettingInfo {
    ESetting m_setting;
    const char* m_pszValueName; // the registry value
    const char* m_pszCommand;   // the NAME of "pixsav-settings set NAME VALUE"
    const char* m_pszLabel;     // how "pixsav-settings show" names it
    const char* m_pszHelp;      // what "pixsav-settings --help" says it does
    ESettingKind m_kind;
    int m_nDefault; // what a missing value reads as
    int m_nMin;
    int m_nMax;
};

// In the order the values are saved and shown.
inline constexpr CSettingInfo kSettingTable[] = {
    {ESetting::Speed, "Speed", "speed", "Speed", "slide speed, higher is faster", ESettingKind::Number, 0, 0, 100},
    {ESetting::Transitions, "EnableTransitions", "transitions", "Transitions", "reveal slides through transitions",
     ESettingKind::Switch, FALSE, FALSE, TRUE},
    {ESetting::Sound, "EnableSound", "sound", "Sound", "play the slide sound", ESettingKind::Switch, FALSE, FALSE,
     TRUE},
    {ESetting::Music, "EnableMusic", "music", "Music", "play the MIDI file", ESettingKind::Switch, FALSE, FALSE, TRUE},
    {ESetting::MidiFile, "MidiFileName", "midi", "MIDI file", "the MIDI file; \"\" for none", ESettingKind::Path, 0, 0,
     0},
};

inline constexpr int kSettingCount = static_cast<int>(std::size(kSettingTable));

constexpr const CSettingInfo& GetSettingInfo(ESetting setting)
{
    return kSettingTable[static_cast<int>(setting)];
}

// The row whose command-line name is pszCommand; nullptr when none is.
inline const CSettingInfo* FindSettingByCommand(const char* pszCommand)
{
    for (const CSettingInfo& info : kSettingTable) {
        if (std::strcmp(info.m_pszCommand, pszCommand) == 0)
            return &info;
    }
    return nullptr;
}

// A stored number brought into its range, as the dialog shows it.
constexpr int ClampSetting(ESetting setting, int nValue)
{
    const CSettingInfo& info = GetSettingInfo(setting);
    return std::clamp(nValue, info.m_nMin, info.m_nMax);
}

// The table's rows sit in ESetting's order, which GetSettingInfo relies on.
constexpr bool SettingTableInOrder()
{
    for (int i = 0; i < kSettingCount; ++i) {
        if (static_cast<int>(kSettingTable[i].m_setting) != i)
            return false;
    }
    return true;
}
static_assert(SettingTableInOrder());
