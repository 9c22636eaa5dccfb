// The saver procedure on the headless screen: a run with a watching window
// procedure in front of ScreenSaverProc that notes the virtual time of each
// tick and closes the window after the wanted number of ticks.
#pragma once

#include "platform/host/headless.h"
#include "platform/host/msgloop.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"
#include "tests/show/show_fixtures.h"

#include <cstdint>
#include <functional>
#include <vector>

struct CSaverRun {
    explicit CSaverRun(int nWidth, int nHeight) : screen(nWidth, nHeight) {}

    CHeadlessScreen screen;
    int nTicksWanted = 1;
    std::vector<std::uint64_t> tickTimes;
    std::vector<UINT> messages;
    std::function<void(int nTick)> beforeTick; // before ScreenSaverProc sees tick nTick
    std::function<void(int nTick)> afterTick;

    int Run(BOOL bCloseOnInput = FALSE)
    {
        s_pRun = this;
        const int nExit = RunScreenSaverWindow(&screen, &WatchingProc, bCloseOnInput);
        s_pRun = nullptr;
        return nExit;
    }

private:
    // A window procedure is a plain function: the run in progress is found here.
    static inline CSaverRun* s_pRun = nullptr;

    static LRESULT WatchingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        CSaverRun* pRun = s_pRun;
        pRun->messages.push_back(message);
        const int nTick = static_cast<int>(pRun->tickTimes.size());
        if (message == WM_TIMER) {
            pRun->tickTimes.push_back(pRun->screen.GetTimeMillis());
            if (pRun->beforeTick)
                pRun->beforeTick(nTick);
        }
        const LRESULT lResult = ScreenSaverProc(hWnd, message, wParam, lParam);
        if (message == WM_TIMER) {
            if (pRun->afterTick)
                pRun->afterTick(nTick);
            if (nTick + 1 == pRun->nTicksWanted)
                PostMessage(hWnd, WM_CLOSE, 0, 0);
        }
        return lResult;
    }
};

// Whether every pixel of the frame buffer is black.
inline bool AllBlack(CHeadlessScreen& screen)
{
    const CSurface frame = screen.GetFrameBuffer();
    for (int y = 0; y < frame.nHeight; ++y)
        for (int x = 0; x < frame.nWidth * 3; ++x)
            if (frame.Row(y)[x] != 0)
                return false;
    return true;
}

inline void FillWhite(CHeadlessScreen& screen)
{
    const CSurface frame = screen.GetFrameBuffer();
    for (int y = 0; y < frame.nHeight; ++y)
        std::fill(frame.Row(y), frame.Row(y) + frame.nWidth * 3, BYTE(255));
}

inline std::vector<BYTE> CopyFrame(CHeadlessScreen& screen)
{
    const CSurface frame = screen.GetFrameBuffer();
    std::vector<BYTE> bytes;
    for (int y = 0; y < frame.nHeight; ++y)
        bytes.insert(bytes.end(), frame.Row(y), frame.Row(y) + frame.nWidth * 3);
    return bytes;
}
