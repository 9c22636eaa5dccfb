// The saver window's show, for tools and tests that watch a run: it exists
// from the window's first message until its WM_DESTROY has been handled.
#pragma once

#include "platform/host/winmsg.h"
#include "show/slideshow.h"

// Every show made from now on reports its ticks to pObserver (null: none).
void SetSaverShowObserver(CShowObserver* pObserver);

// The first monitor's show: null before the first message and after
// WM_DESTROY.
CSlideShow* GetSaverShow();
// The show of one saver window (any monitor), null likewise.
CSlideShow* GetSaverShowOf(HWND hWnd);
