// The preparation of one slide's picture, made to run away from the main
// thread: read the file (unless the show already holds it decoded), copy
// it, run the effect, stretch it to its place on the screen. The job owns
// or is lent everything it reads and touches nothing else: the store, the
// report of unreadable files and the screen stay with the main thread.
#pragma once

#include "effects/effect.h"
#include "image/image.h"
#include "platform/types/wintypes.h"
#include "show/cachefile.h"
#include "show/transition.h"

#include <atomic>
#include <memory>
#include <string>

// Where a slide's picture goes in an area: two line heights stay free at the
// top (an empty band, then the promotional line's) and one at the bottom
// (the caption); too small an area leaves no room for the picture.
struct CSlideLayout {
    int nLineHeight = 0;
    CRect rcTarget;
    bool bPicture = false;
};
CSlideLayout GetSlideLayout(CRect rcArea, int nTextHeight);

struct CSlideJob {
    // Given by the main thread.
    CString strPath;
    CEffect* pEffect = nullptr;         // run only by this job while it runs; null: the picture as read
    std::unique_ptr<CImage> pSource;    // the file already decoded, or null: the job reads it
    CString strSourceWhy;               // why the decoded file is the default, if it is
    const CImage* pProcessed = nullptr; // the slide's picture already made (kept in memory for the job): fit only
    CRect rcArea;                       // the window's client area
    int nTextHeight = 0;                // the caption's height, as the window's context measures it
    bool bHalvedCopies = false;         // the tick's transition draws from halved copies: make them too
    // Where a picture made and fitted here goes (compressed), or null: the
    // main thread's store keeps it. Only this job appends to it while it runs.
    CPictureCacheFile* pCache = nullptr;

    // Made by the job.
    BOOL bDone = FALSE;            // FALSE: cancelled, nothing made (the source is still handed back)
    std::unique_ptr<CImage> pMade; // the processed picture, when it was made here
    CString strLoadWhy;            // the reasons to report: after reading, after the effect
    CString strWhy;
    CRect rcDest; // the picture's place (when the layout has room for one)
    // The picture at rcDest's size, null when it has that size already.
    // Given (with rcDest) when the store still holds the copy: nothing to do.
    std::shared_ptr<CImage> pFitted;
    CHalvedCopies halves; // of the picture at rcDest's size, when asked for
    bool bCached = false; // pMade is in pCache as blob
    CPictureCacheFile::CBlob blob;
    std::string strCacheError; // why pCache could not take it
};

// Does the job's work on whatever thread calls it; run's cancel flag or
// progress receiver stops the effect early (bDone stays FALSE).
void RunSlideJob(CSlideJob& job, const CEffectRun& run);

// The bytes the picture in a slide file will take once read as 24 bits, from
// its header alone, so that the store can make room before the job reads
// it; 0 when the header says nothing usable (the default picture is small).
std::size_t PeekSlidePictureBytes(const CString& strPath);
