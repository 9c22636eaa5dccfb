// Multimedia calls the saver makes: resource sound playback (the slide click)
// and the MCI sequencer that plays the background MIDI file once. Where the
// sound goes is an audio output chosen by the program: none by default.
#pragma once

#include "platform/resources/resource.h"
#include "platform/types/wintypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Resource names passed as small integers, as the saver's resource ids are.
inline LPCTSTR MAKEINTRESOURCE(UINT nId)
{
    return reinterpret_cast<LPCTSTR>(static_cast<std::uintptr_t>(nId & 0xFFFF));
}
inline bool IS_INTRESOURCE(LPCTSTR p)
{
    return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0;
}

// PlaySound flags.
constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_RESOURCE = 0x00040004;

// Plays the "WAVE" resource (SND_RESOURCE) or file. Without SND_ASYNC it
// returns when the sound has ended; at once when there is no audio device.
BOOL PlaySound(LPCTSTR pszSound, HINSTANCE hModule, DWORD fdwSound);

// Set, from whichever thread the device reports on, once a sound started
// without waiting has ended.
using CSoundEnded = std::shared_ptr<std::atomic<bool>>;
// PlaySound without waiting (SND_ASYNC is implied) that sets *pEnded when
// the sound has ended: at once when nothing plays or the call fails. A
// waiting program polls the flag; nothing else is told.
BOOL PlaySoundThen(LPCTSTR pszSound, HINSTANCE hModule, DWORD fdwSound, const CSoundEnded& pEnded);

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;
using DWORD_PTR = std::uintptr_t;

constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_STOP = 0x0808;
constexpr UINT MCI_STATUS = 0x0814;

constexpr DWORD MCI_NOTIFY = 0x00000001;
constexpr DWORD MCI_WAIT = 0x00000002;
constexpr DWORD MCI_FROM = 0x00000004;
constexpr DWORD MCI_TO = 0x00000008;
constexpr DWORD MCI_OPEN_TYPE = 0x00002000;
constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
constexpr DWORD MCI_SEQ_STATUS_PORT = 0x00004003;

constexpr MCIERROR MCIERR_NO_ERROR = 0;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_HARDWARE = 262;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_INVALID_FILE = 296;
constexpr MCIERROR MCIERR_SEQ_NOMIDIPRESENT = 336;
constexpr MCIERROR MCIERR_SEQ_PORT_INUSE = 337;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;

struct MCI_OPEN_PARMS {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCTSTR lpstrDeviceType;
    LPCTSTR lpstrElementName;
    LPCTSTR lpstrAlias;
};

struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};

struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};

MCIERROR mciSendCommand(MCIDEVICEID idDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam);

// Where sound goes. The default output plays nothing and returns at once;
// a program installs a real device or a recorder before its first sound.
class CAudioOutput {
public:
    virtual ~CAudioOutput() = default;
    // A whole RIFF wave file in memory; wait: return only when it has ended.
    // The output copies what it keeps: the bytes need live only for the call.
    virtual BOOL PlayWave(const BYTE* pData, std::size_t nSize, BOOL bWait) = 0;
    // Plays without waiting and sets *pEnded once the sound has ended. An
    // output that cannot tell plays it through (waiting) and then sets it.
    virtual BOOL PlayWaveThen(const BYTE* pData, std::size_t nSize, const CSoundEnded& pEnded)
    {
        const BOOL bPlayed = PlayWave(pData, nSize, TRUE);
        pEnded->store(true);
        return bPlayed;
    }
    // Opens a MIDI file for playing once in the background: an MCI error
    // code, 0 on success.
    virtual MCIERROR OpenSequence(LPCTSTR pszPath) = 0;
    virtual MCIERROR PlaySequence() = 0;
    virtual MCIERROR StopSequence() { return MCIERR_NO_ERROR; }
    virtual void CloseSequence() = 0;
};

void SetAudioOutput(CAudioOutput* pOutput);
CAudioOutput* GetAudioOutput();
