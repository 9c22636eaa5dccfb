// One connect(2) to the compositor's socket, closed at once.
#include "platform/wayland/probe.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Builds a socket path from the two environment values and tries a stream connection to it,
// reporting the step that failed in words. The path function comes first, and its empty result
// stops the probe before a socket is made. For example, "wayland-0" with "/run/user/1000" gives
// "/run/user/1000/wayland-0".
std::string GetWaylandSocketPath(const char* pszWaylandDisplay, const char* pszRuntimeDir)
{
    if (pszWaylandDisplay == nullptr || *pszWaylandDisplay == '\0') {
        return std::string();
    }
    if (*pszWaylandDisplay == '/') {
        return pszWaylandDisplay;
    }
    if (pszRuntimeDir == nullptr || *pszRuntimeDir == '\0') {
        return std::string();
    }
    return std::string(pszRuntimeDir) + "/" + pszWaylandDisplay;
}

bool IsWaylandCompositorLive(const char* pszWaylandDisplay, const char* pszRuntimeDir, std::string* pstrWhy)
{
    const std::string strPath = GetWaylandSocketPath(pszWaylandDisplay, pszRuntimeDir);
    // An empty path has two causes, told apart by looking at the display name again.
    if (strPath.empty()) {
        *pstrWhy = (pszWaylandDisplay == nullptr || *pszWaylandDisplay == '\0')
                       ? "WAYLAND_DISPLAY is not set"
                       : "WAYLAND_DISPLAY is relative and XDG_RUNTIME_DIR is not set";
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating zero must fit as well, so a path exactly as long as sun_path is refused.
    if (strPath.size() >= sizeof addr.sun_path) {
        *pstrWhy = strPath + ": the socket path is too long";
        return false;
    }
    std::memcpy(addr.sun_path, strPath.c_str(), strPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *pstrWhy = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const bool bLive = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!bLive) {
        *pstrWhy = strPath + ": " + std::strerror(errno);
    }
    ::close(fd);
    return bLive;
}
