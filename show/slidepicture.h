// The picture a slide shows, as the saver and the tools make it: the file
// read and drawn into a 24-bit picture, then the slide's effect, with every
// failure (an unreadable or refused file, no memory) turned into the 16 x 16
// white default and a reason the caller reports.
#pragma once

#include "effects/effect.h"
#include "image/image.h"

#include <memory>

// The largest picture a slide takes: at 2^25 pixels (8192 x 4096) the
// slowest effect on a picture of the slowest depth still takes well under a
// second, so the screen and SIGTERM never wait long for one slide.
constexpr long long kSlideMaxPixels = 1LL << 25;

// Never empty. A picture that cannot be read is the 16 x 16 white default
// and strWhy says why; a file cut short keeps the rows read (strWhy says so
// too, and *pbPartial is TRUE). strWhy is empty when the file was read whole.
// A bitmap is read as it is stored; a file the bitmap reader refuses as not
// a bitmap, or for a header it does not read, goes to the photo engine,
// which fits a photo within nFitWidth x nFitHeight (0 x 0: its own size),
// never enlarged, at most kSlideMaxPixels.
std::unique_ptr<CImage> LoadSlidePicture(LPCTSTR lpszPath, CString& strWhy, BOOL* pbPartial = nullptr,
                                         int nFitWidth = 0, int nFitHeight = 0);

// For tools that run the whole show: photos are fitted within this box
// (0 x 0: their own size) whatever box LoadSlidePicture is given.
void SetSlidePhotoFit(int nWidth, int nHeight);

// Runs the effect on the picture. When it runs out of memory the picture
// becomes the 16 x 16 white default and strWhy says so. FALSE only when the
// effect's progress receiver (or pRun, when given) cancelled it.
BOOL ApplySlideEffect(CEffect* pEffect, std::unique_ptr<CImage>& pImage, CString& strWhy,
                      const CEffectRun* pRun = nullptr);

// Writes "PROGRAM: PATH: WHY" to stderr, once per path in this process.
void ReportSlidePicture(const char* pszProgram, const CString& strPath, const CString& strWhy);
