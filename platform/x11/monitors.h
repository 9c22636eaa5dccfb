// The size of the largest monitor of an X display, for tools that make
// pictures to fit the screen.
#pragma once

// Width and height in pixels of the largest active monitor (by area) of the
// display named by pszDisplay (NULL: $DISPLAY), through XRandR, else of its
// default screen. FALSE when no display can be opened.
bool GetLargestMonitorSize(const char* pszDisplay, int& nWidth, int& nHeight);
