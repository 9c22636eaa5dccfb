// The saver procedure on the headless screen: a run that notes the messages
// and the virtual time each tick begins at, and closes the window once the
// wanted number of ticks has been drawn.
#pragma once

#include "platform/host/headless.h"
#include "platform/host/msgloop.h"
#include "platform/host/scrnsave.h"
#include "platform/host/wnd.h"
#include "saver/saverproc.h"
#include "tests/show/show_fixtures.h"

#include <cstdint>
#include <functional>
#include <vector>

struct CSaverRun : CSaverTickObserver {
    explicit CSaverRun(int nWidth, int nHeight) : screen(nWidth, nHeight) {}

    CHeadlessScreen screen;
    int nTicksWanted = 1;
    std::vector<std::uint64_t> tickTimes; // when each tick began
    std::vector<UINT> messages;
    std::function<void(int nTick)> beforeTick; // before tick nTick draws anything
    std::function<void(int nTick)> afterTick;  // once tick nTick has been drawn

    int Run(BOOL bCloseOnInput = FALSE)
    {
        s_pRun = this;
        SetSaverTickObserver(this);
        const int nExit = RunScreenSaverWindow(&screen, &WatchingProc, bCloseOnInput);
        SetSaverTickObserver(nullptr);
        s_pRun = nullptr;
        return nExit;
    }

    void OnTickBegin(HWND) override
    {
        const int nTick = static_cast<int>(tickTimes.size());
        tickTimes.push_back(screen.GetTimeMillis());
        if (beforeTick)
            beforeTick(nTick);
    }
    void OnTickEnd(HWND hWnd) override
    {
        const int nTick = static_cast<int>(tickTimes.size()) - 1;
        if (afterTick)
            afterTick(nTick);
        if (nTick + 1 == nTicksWanted)
            PostMessage(hWnd, WM_CLOSE, 0, 0);
    }

private:
    // A window procedure is a plain function: the run in progress is found here.
    static inline CSaverRun* s_pRun = nullptr;

    static LRESULT WatchingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        s_pRun->messages.push_back(message);
        return ScreenSaverProc(hWnd, message, wParam, lParam);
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
