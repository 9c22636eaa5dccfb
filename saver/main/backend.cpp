// The --backend option and the choice between X11 and Wayland.
#include "saver/main/backend.h"

#include "tools/cli/cli.h"

namespace {

constexpr char kOption[] = "--backend";

bool ParseName(const std::string& strName, EBackend* pBackend, std::string* pstrError)
{
    if (strName == "x11") {
        *pBackend = EBackend::x11;
        return true;
    }
    if (strName == "wayland") {
        *pBackend = EBackend::wayland;
        return true;
    }
    *pstrError = "--backend takes x11 or wayland, not '" + strName + "'";
    return false;
}

} // namespace

bool TakeBackendOption(std::vector<std::string>* pArgs, EBackend* pBackend, std::string* pstrError)
{
    *pBackend = EBackend::automatic;
    bool bSeen = false;
    // Starts at 1 because argument 0 is the program name. There is no step in the loop header,
    // since only an argument that is kept moves i on.
    for (std::size_t i = 1; i < pArgs->size();) {
        const std::string& strArg = (*pArgs)[i];
        std::size_t nTaken = 0;
        std::string strName;
        if (strArg == kOption) {
            if (i + 1 >= pArgs->size()) {
                *pstrError = DescribeMissingArgument(kOption) + " (x11 or wayland)";
                return false;
            }
            // The next argument is the name whatever it looks like, so "--backend /s" fails in
            // ParseName instead of leaving /s as the mode.
            strName = (*pArgs)[i + 1];
            nTaken = 2;
        } else if (strArg.rfind(std::string(kOption) + "=", 0) == 0) {
            // sizeof counts the terminating zero, which makes up for the "=": 9 characters plus 1
            // is 10, so "--backend=x11" gives "x11". An empty name is refused by ParseName.
            strName = strArg.substr(sizeof kOption);
            nTaken = 1;
        } else {
            ++i;
            continue;
        }
        if (bSeen) {
            *pstrError = "--backend is given twice";
            return false;
        }
        bSeen = true;
        if (!ParseName(strName, pBackend, pstrError)) {
            return false;
        }
        // The following argument slides into place i, so i stays: "pixsav --backend x11 /s"
        // becomes "pixsav /s" with /s at 1, looked at next.
        pArgs->erase(pArgs->begin() + std::ptrdiff_t(i), pArgs->begin() + std::ptrdiff_t(i + nTaken));
    }
    return true;
}

bool ChooseBackend(EBackend asked, CSaverCommand::Mode nMode, bool bWaylandLive, EBackend* pChosen,
                   std::string* pstrError)
{
    const bool bFullScreen = nMode == CSaverCommand::modeFullScreen;
    switch (asked) {
    case EBackend::x11: *pChosen = EBackend::x11; return true;
    case EBackend::wayland:
        // Tested before the compositor because main probes for one only in full-screen mode;
        // otherwise the error would blame a missing compositor.
        if (!bFullScreen) {
            *pstrError = "only full-screen mode (/s) runs on Wayland; the other modes need X11";
            return false;
        }
        if (!bWaylandLive) {
            *pstrError = "no Wayland compositor answers";
            return false;
        }
        *pChosen = EBackend::wayland;
        return true;
    // Without a forced backend the choice below cannot fail: X11 is the fallback.
    case EBackend::automatic: break;
    }
    *pChosen = bFullScreen && bWaylandLive ? EBackend::wayland : EBackend::x11;
    return true;
}
