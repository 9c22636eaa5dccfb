// The background music: the MIDI file of the settings, played once through
// the MCI sequencer when the saver window is created.
#pragma once

#include "platform/audio/mmsystem.h"
#include "platform/types/wintypes.h"

// 0 when the music started; otherwise the MCI error, with the device closed.
MCIERROR PlayMidiFile(LPCTSTR lpszPath);

// The sequencer device the music was last opened on; 0 before that.
MCIDEVICEID GetMusicDevice();
