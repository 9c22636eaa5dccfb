// Command-line parsing, kept apart from the display so it can be tested
// without one.
#include "platform/x11/cmdline.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A window id in any base strtoul reads (decimal, 0x hex): the whole text,
// nonzero, and within 32 bits as X ids are.
bool ParseWindowId(const char* psz, int nBase, unsigned long* pnId)
{
    // A null text is the XSCREENSAVER_WINDOW variable being unset; it counts as no id, like an
    // empty one.
    if (psz == nullptr) {
        return false;
    }
    while (*psz == ' ' || *psz == '\t') {
        ++psz;
    }
    // strtoull takes a sign and negates in unsigned arithmetic, so "-18446744073709551615" would
    // come out as 1 and pass the range check below.
    if (*psz == '\0' || *psz == '-' || *psz == '+') {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so a stale error would
    // otherwise refuse a good id.
    errno = 0;
    char* pEnd = nullptr;
    // Base 0 lets the prefix choose: "0x1f" is 31 and "010" is 8. In base 10 "0x1f" stops at the
    // x, and the check of the rest refuses it.
    const unsigned long long n = std::strtoull(psz, &pEnd, nBase);
    while (pEnd != nullptr && (*pEnd == ' ' || *pEnd == '\t')) {
        ++pEnd;
    }
    // pEnd still at the start means no digit was read. *pnId is written only after this check, so
    // a refused text leaves the caller's value as it was.
    if (errno != 0 || pEnd == psz || *pEnd != '\0' || n == 0 || n > 0xFFFFFFFFull) {
        return false;
    }
    *pnId = static_cast<unsigned long>(n);
    return true;
}

// "-name" or "--name".
bool IsOption(const char* psz, const char* pszName)
{
    if (psz[0] != '-') {
        return false;
    }
    // A lone "-" gives an empty name here, which matches no option.
    const char* p = psz[1] == '-' ? psz + 2 : psz + 1;
    return std::strcmp(p, pszName) == 0;
}

// What may follow the C or A letter in its word and the words after it: an
// owner's id as the framework appends it ("/c:1234", "/a 99"), or nothing.
bool IsOwnerIdOrNothing(std::string str)
{
    // One colon at most is dropped: ":1234" passes, "::1234" does not.
    if (!str.empty() && str.front() == ':') {
        str.erase(0, 1);
    }
    const std::size_t nFirst = str.find_first_not_of(" \t");
    if (nFirst == std::string::npos) {
        return true;
    }
    const std::size_t nLast = str.find_last_not_of(" \t");
    // Blanks are trimmed only at the two ends, so "12 34" fails at the blank in the middle.
    for (std::size_t i = nFirst; i <= nLast; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(str[i]))) {
            return false;
        }
    }
    return true;
}

// "-word" or "--word" of two letters or more: an option, not a mode letter
// ("-s", "--s", "/p4096" and "-p4096" stay letters).
bool IsLongOption(const char* psz)
{
    if (psz[0] != '-') {
        return false;
    }
    const char* p = psz[1] == '-' ? psz + 2 : psz + 1;
    std::size_t n = 0;
    // A dash counts only after a first letter, so "-window-x" is read as one word of eight
    // characters.
    while (std::isalpha(static_cast<unsigned char>(p[n])) || (n > 0 && p[n] == '-')) {
        ++n;
    }
    // "-stop" gives n = 4 at the end of the text and is an option, as is "-name=x". "-p4096" stops
    // at the 4 with n = 1 and is left to the letter parse.
    return n >= 2 && (p[n] == '\0' || p[n] == '=');
}

CSaverCommand Error(std::string str)
{
    CSaverCommand cmd;
    cmd.m_nMode = CSaverCommand::modeError;
    cmd.m_strError = std::move(str);
    return cmd;
}

} // namespace

// Works in two steps: the loop takes out the options and gathers all other words in strRest, then
// one mode is chosen. A window option wins over -demo, and both win over a mode letter, whose
// words then go unread: "-root s" gives modeWindow.
CSaverCommand ParseSaverCommandLine(int argc, const char* const* argv, const char* pszXScreenSaverWindow)
{
    bool bRoot = false;
    bool bWindowId = false;
    bool bDemo = false;
    unsigned long nWindowId = 0;
    std::string strRest; // what the letter parse reads, as one line
    for (int i = 1; i < argc; ++i) {
        const char* psz = argv[i];
        // This returns at once, so the order of the words matters: "--help --bogus" gives the
        // help, "--bogus --help" an error.
        if (IsOption(psz, "help") || IsOption(psz, "h")) {
            CSaverCommand cmd;
            cmd.m_nMode = CSaverCommand::modeHelp;
            return cmd;
        }
        if (IsOption(psz, "version")) {
            CSaverCommand cmd;
            cmd.m_nMode = CSaverCommand::modeVersion;
            return cmd;
        }
        if (IsOption(psz, "quit")) {
            CSaverCommand cmd;
            cmd.m_nMode = CSaverCommand::modeQuit;
            return cmd;
        }
        if (IsOption(psz, "demo")) {
            bDemo = true;
        } else if (IsOption(psz, "root")) {
            bRoot = true;
        } else if (IsOption(psz, "window-id")) {
            if (i + 1 >= argc) {
                // Worded as every program words it (tools/cli).
                return Error(std::string("option '") + psz + "' needs an argument");
            }
            if (!ParseWindowId(argv[i + 1], 0, &nWindowId)) {
                return Error("-window-id needs a window id (decimal or 0x hex)");
            }
            bWindowId = true;
            // Steps over the id, which would otherwise be gathered in strRest as a mode word.
            ++i;
        } else if (IsLongOption(psz)) {
            // This test has to follow the known options, since "-root" and the others are long
            // options by the same rule.
            return Error(std::string("unknown option '") + psz + "'");
        } else {
            // Joining with a blank makes "/p" and "4096" as separate arguments read like "/p4096",
            // because ParseWindowId skips leading blanks.
            if (!strRest.empty()) {
                strRest += ' ';
            }
            strRest += psz;
        }
    }

    if (bWindowId || bRoot) {
        CSaverCommand cmd;
        cmd.m_nMode = CSaverCommand::modeWindow;
        if (bWindowId) {
            cmd.m_nWindow = nWindowId; // wins over -root
        } else if (!ParseWindowId(pszXScreenSaverWindow, 0, &cmd.m_nWindow)) {
            // Reached when the variable is unset, zero or not an id. m_nWindow then keeps its 0,
            // and m_bRoot tells the caller which window is meant.
            cmd.m_bRoot = true;
        }
        return cmd;
    }
    if (bDemo) {
        CSaverCommand cmd;
        cmd.m_nMode = CSaverCommand::modeDemo;
        return cmd;
    }

    // Any run of blanks, dashes and slashes before the letter is skipped. No words at all, or only
    // "--", leave nothing and give the dialog without m_bOwned, unlike "/c".
    std::size_t i = strRest.find_first_not_of(" \t-/");
    CSaverCommand cmd;
    if (i == std::string::npos) {
        cmd.m_nMode = CSaverCommand::modeConfigure;
        return cmd;
    }
    const char chLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(strRest[i])));
    // When the letter is the last character, i + 1 equals the length, which substr allows and
    // answers with an empty string.
    const std::string strArg = strRest.substr(i + 1);
    const std::string strUnknown = "unknown mode '" + strRest.substr(i) + "'";
    switch (chLetter) {
    case 'S':
        // The letter must stand alone: "/save" leaves "ave" here and becomes an error, not a
        // full-screen run.
        if (strArg.find_first_not_of(" \t") != std::string::npos) {
            return Error(strUnknown);
        }
        cmd.m_nMode = CSaverCommand::modeFullScreen;
        return cmd;
    case 'C':
        if (!IsOwnerIdOrNothing(strArg)) {
            return Error(strUnknown);
        }
        cmd.m_nMode = CSaverCommand::modeConfigure;
        cmd.m_bOwned = true;
        return cmd;
    case 'A':
        if (!IsOwnerIdOrNothing(strArg)) {
            return Error(strUnknown);
        }
        cmd.m_nMode = CSaverCommand::modePassword;
        return cmd;
    case 'P':
    case 'L':
        cmd.m_nMode = CSaverCommand::modePreview;
        // Base 10 reads "010" as 10, where -window-id would read 8. An empty argument fails too,
        // so "/p" without an id is an error.
        if (!ParseWindowId(strArg.c_str(), 10, &cmd.m_nWindow)) {
            return Error(std::string("/") + static_cast<char>(std::tolower(chLetter)) +
                         " needs the decimal id of the parent window");
        }
        return cmd;
    default: return Error(strUnknown);
    }
}

const char* GetSaverUsage()
{
    return "Usage: pixsav [MODE]\n"
           "  /s              run full screen; a key, a button, moving the pointer or\n"
           "                  another window taking the focus ends it\n"
           "  /p ID, /l ID    preview in a child of the X window ID (decimal)\n"
           "  /c, nothing     the configuration dialog (with /c owned by the focused\n"
           "                  window)\n"
           "  /a ID           password change (the system's screen locker does it)\n"
           "As an XScreenSaver display mode (one or two dashes alike):\n"
           "  -window-id ID   draw into the X window ID (decimal or 0x hex)\n"
           "  -root           draw into $XSCREENSAVER_WINDOW, else the root window\n"
           "Other options:\n"
           "  --demo          the show on the demo pictures in an 800 x 600 window\n"
           "  --backend x11|wayland\n"
           "                  where /s runs; without it, on Wayland when\n"
           "                  $WAYLAND_DISPLAY names a live compositor, else on X11\n"
           "  --quit          end the full-screen saver that runs (X11 or Wayland);\n"
           "                  exit status 1 when none runs\n"
           "  --help          this text\n"
           "  --version       the program's version\n"
           "Mode letters may be written /s, -s, s or S alike.\n"
           "SIGTERM or SIGINT ends any run cleanly, then the process by that signal.\n";
}
