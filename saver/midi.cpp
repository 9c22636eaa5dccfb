// The sequencer is opened, asked for its output port (a device without one
// cannot play) and started with no window to notify, so the music plays once.
// The device stays open until the process ends.
#include "saver/midi.h"

namespace {

// The sequencer device the music plays on; 0 until opened.
MCIDEVICEID g_wMusicDevice = 0;

} // namespace

MCIDEVICEID GetMusicDevice()
{
    return g_wMusicDevice;
}

MCIERROR PlayMidiFile(LPCTSTR lpszPath)
{
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = lpszPath;
    MCIERROR err = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    if (err != 0)
        return err;
    g_wMusicDevice = open.wDeviceID;

    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_SEQ_STATUS_PORT;
    err = mciSendCommand(g_wMusicDevice, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    if (err != 0) {
        mciSendCommand(g_wMusicDevice, MCI_CLOSE, 0, 0);
        return err;
    }

    MCI_PLAY_PARMS play{};
    play.dwCallback = 0;
    err = mciSendCommand(g_wMusicDevice, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    if (err != 0) {
        mciSendCommand(g_wMusicDevice, MCI_CLOSE, 0, 0);
        return err;
    }
    return 0;
}
