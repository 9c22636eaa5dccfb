// Whether a Wayland compositor is there to talk to: WAYLAND_DISPLAY names a
// socket (relative to XDG_RUNTIME_DIR unless it is a path) that accepts a
// connection. Asked before any toolkit is started, so an X11 run never
// loads the Wayland back end's connection.
#pragma once

#include <string>

// The socket path WAYLAND_DISPLAY names, or empty when it names none
// (unset, empty, or relative without XDG_RUNTIME_DIR).
std::string GetWaylandSocketPath(const char* pszWaylandDisplay, const char* pszRuntimeDir);

// True when the socket accepts a connection; otherwise false with the reason.
bool IsWaylandCompositorLive(const char* pszWaylandDisplay, const char* pszRuntimeDir, std::string* pstrWhy);
