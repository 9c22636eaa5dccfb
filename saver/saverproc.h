// The saver window's show, for tools and tests that watch a run: it exists
// from the window's first message until its WM_DESTROY has been handled.
#pragma once

#include "show/slideshow.h"

// Null before the first message and after WM_DESTROY.
CSlideShow* GetSaverShow();
