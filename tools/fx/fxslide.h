// Loading a picture file exactly as a slide loads it: the 16 x 16 white
// default, the file read over it, and any depth other than 24 bits drawn
// into a white 24-bit picture at natural size.
#pragma once

#include "image/image.h"

#include <memory>

// Never empty; bRead says whether the file was read whole.
std::unique_ptr<CImage> LoadSlidePicture(LPCTSTR lpszPath, BOOL& bRead);
