// The saver window's show, for tools and tests that watch a run: it exists
// from the window's first message until its WM_DESTROY has been handled.
#pragma once

#include "platform/host/winmsg.h"
#include "show/slideshow.h"

// Every show made from now on reports its ticks to pObserver (null: none).
void SetSaverShowObserver(CShowObserver* pObserver);

// Told when each window's tick begins (its slide is ready and starts
// drawing) and when it has been drawn to the end.
class CSaverTickObserver {
public:
    virtual ~CSaverTickObserver() = default;
    virtual void OnTickBegin(HWND hWnd) = 0;
    virtual void OnTickEnd(HWND hWnd) = 0;
};
void SetSaverTickObserver(CSaverTickObserver* pObserver);

// How the saver windows of a run pace their first slide, set before the run.
struct CSaverRunOptions {
    // On a real screen: each window's first slide starts as soon as it is
    // prepared, and a tick whose slide is not ready yet waits for it frame
    // by frame without holding up the other windows. Off (headless runs and
    // the render tool): tick k starts k periods in, each tick waiting for
    // its slide.
    bool bStartAtOnce = false;
};
void SetSaverRunOptions(const CSaverRunOptions& options);

// The first monitor's show: null before the first message and after
// WM_DESTROY.
CSlideShow* GetSaverShow();
// The show of one saver window (any monitor), null likewise.
CSlideShow* GetSaverShowOf(HWND hWnd);
