// The saver's command line: the options first (-window-id, -root, --help,
// --version, --demo, --quit), then the screen-saver letter (S, P/L, C, A)
// after any blanks, "-" and "/", in any case. The letter is a word of its
// own: "/s" and "-S" are full screen, "--stop" or "/save" are errors.
#pragma once

#include "platform/types/wintypes.h"

#include <string>

struct CSaverCommand {
    enum Mode {
        modeFullScreen, // "S"
        modePreview,    // "P" or "L" and a parent window: a child of it
        modeWindow,     // -window-id, or -root: drawing into that window
        modeDemo,       // --demo: the demo pictures in a window of its own
        modeConfigure,  // "C" or nothing
        modePassword,   // "A": the system's screen locker's business
        modeHelp,       // --help
        modeVersion,    // --version
        modeQuit,       // --quit: ends the full-screen saver that runs
        modeError,      // m_strError says why
    };
    Mode m_nMode = modeConfigure;
    unsigned long m_nWindow = 0; // the parent (preview) or the target (window)
    bool m_bRoot = false;        // -root without XSCREENSAVER_WINDOW: the root window
    bool m_bOwned = false;       // "C": the dialog is owned by the focused window
    std::string m_strError;
};

// pszXScreenSaverWindow: the XSCREENSAVER_WINDOW variable, or null.
CSaverCommand ParseSaverCommandLine(int argc, const char* const* argv, const char* pszXScreenSaverWindow);

// The usage text --help prints.
const char* GetSaverUsage();
