// The parts of the Wayland run that need no compositor: the --backend option
// and the choice of display, finding the compositor's socket and the one
// saver per compositor.
#include "platform/wayland/instance.h"
#include "platform/wayland/probe.h"
#include "saver/main/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A scratch folder, removed with everything in it.
class CScratch {
public:
    CScratch()
    {
        char szTemplate[] = "/tmp/pixsav-wl-units.XXXXXX";
        m_strPath = ::mkdtemp(szTemplate);
    }
    ~CScratch() { std::filesystem::remove_all(m_strPath); }
    const std::string& GetPath() const { return m_strPath; }

private:
    std::string m_strPath;
};

// A Unix socket bound at path, listening or not.
int BindSocket(const std::string& strPath, bool bListen)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts the path to the field and ends it with a zero; the scratch paths, about 40
    // characters, fit within Linux's 108.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", strPath.c_str());
    // bind alone makes the socket file; only after listen can a connect succeed. It does so
    // without an accept, as the kernel queues the connection, so the tests need no server loop.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || (bListen && ::listen(fd, 4) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(BackendTest, OptionIsTakenFromAnywhereOnTheLine)
{
    // backend and rest count only where bOk is true; in the failing rows they are fillers, as the
    // loop then looks at the error text instead.
    struct Case {
        std::vector<std::string> args;
        bool bOk;
        EBackend backend;
        std::vector<std::string> rest;
    };
    // Both spellings, before or after the mode, must leave the list together with their value. The
    // failing rows are a value left out, an unknown name, and the option given twice, even in
    // different spellings.
    const Case cases[] = {
        {{"pixsav", "/s"}, true, EBackend::automatic, {"pixsav", "/s"}},
        {{"pixsav", "--backend", "wayland", "/s"}, true, EBackend::wayland, {"pixsav", "/s"}},
        {{"pixsav", "/s", "--backend=x11"}, true, EBackend::x11, {"pixsav", "/s"}},
        {{"pixsav", "-root", "--backend", "x11"}, true, EBackend::x11, {"pixsav", "-root"}},
        {{"pixsav", "/s", "--backend"}, false, EBackend::automatic, {}},
        {{"pixsav", "--backend", "sdl", "/s"}, false, EBackend::automatic, {}},
        {{"pixsav", "--backend=x11", "--backend", "wayland"}, false, EBackend::automatic, {}},
    };
    for (const Case& c : cases) {
        // A copy, because TakeBackendOption takes the option out of the list it is given.
        std::vector<std::string> args = c.args;
        EBackend backend = EBackend::automatic;
        std::string strError;
        const bool bOk = TakeBackendOption(&args, &backend, &strError);
        ASSERT_EQ(bOk, c.bOk) << c.args.back() << ": " << strError;
        if (bOk) {
            EXPECT_EQ(backend, c.backend) << c.args.back();
            EXPECT_EQ(args, c.rest) << c.args.back();
        } else {
            EXPECT_NE(strError.find("--backend"), std::string::npos) << strError;
        }
    }
}

TEST(BackendTest, WaylandOnlyForFullScreenAndOnlyWhenTheCompositorAnswers)
{
    struct Case {
        EBackend asked;
        CSaverCommand::Mode nMode;
        bool bLive;
        bool bOk;
        EBackend chosen;
    };
    // Automatic falls back to X11 without an error when no compositor answers or the mode is not
    // full screen. An explicit wayland fails in such cases instead of quietly giving X11. Asking
    // for x11 wins over a live compositor.
    const Case cases[] = {
        {EBackend::automatic, CSaverCommand::modeFullScreen, true, true, EBackend::wayland},
        {EBackend::automatic, CSaverCommand::modeFullScreen, false, true, EBackend::x11},
        {EBackend::automatic, CSaverCommand::modePreview, true, true, EBackend::x11},
        {EBackend::automatic, CSaverCommand::modeWindow, true, true, EBackend::x11},
        {EBackend::automatic, CSaverCommand::modeDemo, true, true, EBackend::x11},
        {EBackend::x11, CSaverCommand::modeFullScreen, true, true, EBackend::x11},
        {EBackend::wayland, CSaverCommand::modeFullScreen, true, true, EBackend::wayland},
        {EBackend::wayland, CSaverCommand::modeFullScreen, false, false, EBackend::x11},
        {EBackend::wayland, CSaverCommand::modePreview, true, false, EBackend::x11},
        {EBackend::wayland, CSaverCommand::modeWindow, true, false, EBackend::x11},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        // No row expects automatic, so a success that leaves the answer unset shows up.
        EBackend chosen = EBackend::automatic;
        std::string strError;
        const bool bOk = ChooseBackend(c.asked, c.nMode, c.bLive, &chosen, &strError);
        ASSERT_EQ(bOk, c.bOk) << "case " << nCase << ": " << strError;
        if (bOk) {
            EXPECT_EQ(chosen, c.chosen) << "case " << nCase;
        } else {
            EXPECT_FALSE(strError.empty()) << "case " << nCase;
        }
        ++nCase;
    }
}

TEST(WaylandProbeTest, SocketPathFollowsTheVariables)
{
    // A relative name needs the runtime folder; a name with a leading slash stands alone, folder
    // or not. An empty result means no path can be formed, and an empty variable counts like a
    // missing one.
    EXPECT_EQ(GetWaylandSocketPath("wayland-1", "/run/user/5"), "/run/user/5/wayland-1");
    EXPECT_EQ(GetWaylandSocketPath("/tmp/elsewhere/wl", "/run/user/5"), "/tmp/elsewhere/wl");
    EXPECT_EQ(GetWaylandSocketPath("/tmp/elsewhere/wl", nullptr), "/tmp/elsewhere/wl");
    EXPECT_EQ(GetWaylandSocketPath("wayland-1", nullptr), "");
    EXPECT_EQ(GetWaylandSocketPath("wayland-1", ""), "");
    EXPECT_EQ(GetWaylandSocketPath(nullptr, "/run/user/5"), "");
    EXPECT_EQ(GetWaylandSocketPath("", "/run/user/5"), "");
}

TEST(WaylandProbeTest, OnlyASocketThatAcceptsIsLive)
{
    CScratch dir;
    const int fdLive = BindSocket(dir.GetPath() + "/wayland-live", true);
    const int fdStale = BindSocket(dir.GetPath() + "/wayland-stale", false);
    ASSERT_GE(fdLive, 0);
    ASSERT_GE(fdStale, 0);
    ::close(fdStale); // the file stays, nobody listens: a compositor that died

    std::string strWhy;
    EXPECT_TRUE(IsWaylandCompositorLive("wayland-live", dir.GetPath().c_str(), &strWhy)) << strWhy;
    // The second text is part of the system's error message: "Connection refused" for a socket
    // file nobody listens on, "No such file or directory" for none at all.
    const std::pair<const char*, const char*> dead[] = {
        {"wayland-stale", "refused"},
        {"wayland-none", "No such file"},
    };
    for (const auto& [pszName, pszReason] : dead) {
        strWhy.clear();
        EXPECT_FALSE(IsWaylandCompositorLive(pszName, dir.GetPath().c_str(), &strWhy)) << pszName;
        EXPECT_NE(strWhy.find(dir.GetPath() + "/" + pszName), std::string::npos) << strWhy;
        EXPECT_NE(strWhy.find(pszReason), std::string::npos) << strWhy;
    }
    strWhy.clear();
    // Without a name there is no path to report, so the reason has to name the variable.
    EXPECT_FALSE(IsWaylandCompositorLive(nullptr, dir.GetPath().c_str(), &strWhy));
    EXPECT_NE(strWhy.find("WAYLAND_DISPLAY"), std::string::npos) << strWhy;
    ::close(fdLive);
}

TEST(WaylandInstanceTest, OneSaverPerCompositorUntilItEnds)
{
    // Declared before the instances, so the folder with their lock files is removed after they are
    // gone.
    CScratch dir;
    const std::string strSocket = dir.GetPath() + "/wayland-0";
    std::string strError;
    {
        CWaylandInstance first;
        ASSERT_EQ(first.Claim(strSocket, &strError), CWaylandInstance::resultOwner) << strError;
        CWaylandInstance second;
        // Both claims come from one process, so the lock has to tell instances apart. POSIX record
        // locks taken with fcntl belong to the process and would let the second claim through.
        EXPECT_EQ(second.Claim(strSocket, &strError), CWaylandInstance::resultOtherRunning);
        CWaylandInstance otherCompositor;
        EXPECT_EQ(otherCompositor.Claim(dir.GetPath() + "/wayland-1", &strError), CWaylandInstance::resultOwner);
    }
    // The end of the block destroyed all three instances and nothing else gave up the lock, so
    // this claim shows that destruction does.
    CWaylandInstance after;
    EXPECT_EQ(after.Claim(strSocket, &strError), CWaylandInstance::resultOwner) << "the lock outlived its owner";

    CWaylandInstance nowhere;
    // The lock file lies beside the socket, named after it with .pixsav.lock added; a missing
    // folder must count as a failure, not as another saver running.
    EXPECT_EQ(nowhere.Claim(dir.GetPath() + "/no/such/dir/wayland-0", &strError), CWaylandInstance::resultFailed);
    EXPECT_NE(strError.find("/no/such/dir/wayland-0.pixsav.lock"), std::string::npos) << strError;
    EXPECT_NE(strError.find("No such file"), std::string::npos) << strError;
}
