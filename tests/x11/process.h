// Child-process plumbing the X11 and Wayland test harnesses share.
#pragma once

#include <chrono>
#include <sys/types.h>

// Whether an executable of this name is on $PATH.
bool FindInPath(const char* pszName);
// Waits for pid to end, up to timeout: its exit status (128 + the signal
// for a killed one), or -1 at the limit. *pnSignal: the signal that ended
// it, 0 when it exited.
int ReapWithin(pid_t pid, std::chrono::milliseconds timeout, int* pnSignal = nullptr);
