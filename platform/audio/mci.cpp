// mciSendCommand for the one device type the saver opens: the sequencer
// that plays a MIDI file once in the background through the audio output.
#include "platform/audio/mmsystem.h"

#include <cstring>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>

namespace {

// The sequencer is a single device, as a MIDI port is: one file open at a time.
struct CSequencerState {
    MCIDEVICEID idOpen = 0; // 0: closed
    MCIDEVICEID idLast = 0;
};

CSequencerState& GetSequencer()
{
    static CSequencerState state;
    return state;
}

// A standard MIDI file starts with an "MThd" chunk of at least 6 bytes.
MCIERROR CheckMidiFile(LPCTSTR pszPath)
{
    struct stat st {};
    if (pszPath == nullptr || *pszPath == '\0' || ::stat(pszPath, &st) != 0) {
        return MCIERR_FILE_NOT_FOUND;
    }
    if (!S_ISREG(st.st_mode)) {
        return MCIERR_INVALID_FILE;
    }
    std::ifstream file(pszPath, std::ios::binary);
    if (!file) {
        return MCIERR_FILE_NOT_FOUND;
    }
    unsigned char header[8] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "MThd", 4) != 0) {
        return MCIERR_INVALID_FILE;
    }
    const DWORD nLength = DWORD(header[4]) << 24 | DWORD(header[5]) << 16 | DWORD(header[6]) << 8 | header[7];
    return nLength >= 6 ? MCIERR_NO_ERROR : MCIERR_INVALID_FILE;
}

MCIERROR Open(DWORD_PTR fdwCommand, MCI_OPEN_PARMS* pParms)
{
    if (pParms == nullptr || (fdwCommand & MCI_OPEN_TYPE) == 0 || (fdwCommand & MCI_OPEN_ELEMENT) == 0) {
        return MCIERR_MISSING_PARAMETER;
    }
    if (pParms->lpstrDeviceType == nullptr || ::strcasecmp(pParms->lpstrDeviceType, "sequencer") != 0) {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    CSequencerState& seq = GetSequencer();
    if (seq.idOpen != 0) {
        return MCIERR_SEQ_PORT_INUSE;
    }
    if (const MCIERROR err = CheckMidiFile(pParms->lpstrElementName); err != MCIERR_NO_ERROR) {
        return err;
    }
    if (const MCIERROR err = GetAudioOutput()->OpenSequence(pParms->lpstrElementName); err != MCIERR_NO_ERROR) {
        return err;
    }
    seq.idOpen = ++seq.idLast;
    if (seq.idOpen == 0) {
        seq.idOpen = seq.idLast = 1;
    }
    pParms->wDeviceID = seq.idOpen;
    return MCIERR_NO_ERROR;
}

MCIERROR Status(DWORD_PTR fdwCommand, MCI_STATUS_PARMS* pParms)
{
    if (pParms == nullptr || (fdwCommand & MCI_STATUS_ITEM) == 0) {
        return MCIERR_MISSING_PARAMETER;
    }
    if (pParms->dwItem != MCI_SEQ_STATUS_PORT) {
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
    pParms->dwReturn = 0; // the one synthesizer port
    return MCIERR_NO_ERROR;
}

} // namespace

MCIERROR mciSendCommand(MCIDEVICEID idDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam)
{
    if (uMsg == MCI_OPEN) {
        return Open(fdwCommand, reinterpret_cast<MCI_OPEN_PARMS*>(dwParam));
    }
    CSequencerState& seq = GetSequencer();
    if (idDevice == 0 || idDevice != seq.idOpen) {
        return MCIERR_INVALID_DEVICE_ID;
    }
    switch (uMsg) {
    case MCI_STATUS: return Status(fdwCommand, reinterpret_cast<MCI_STATUS_PARMS*>(dwParam));
    case MCI_PLAY:
        // Always the whole file, once; no window takes a completion notice.
        return GetAudioOutput()->PlaySequence();
    case MCI_STOP: return GetAudioOutput()->StopSequence();
    case MCI_CLOSE:
        GetAudioOutput()->CloseSequence();
        seq.idOpen = 0;
        return MCIERR_NO_ERROR;
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}
