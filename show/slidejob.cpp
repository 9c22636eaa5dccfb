// A slide's preparation: the same steps, in the same order, as a slide
// made on the main thread, so the pictures are the same byte for byte.
#include "show/slidejob.h"

#include "show/fitrect.h"
#include "show/slidepicture.h"
#include "show/transitionpicture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CSlideLayout GetSlideLayout(CRect rcArea, int nTextHeight)
{
    CSlideLayout layout;
    layout.nLineHeight = static_cast<int>(nTextHeight * 1.2);
    const int lh = layout.nLineHeight;
    layout.rcTarget = CRect(rcArea.left, rcArea.top + 2 * lh, rcArea.right, rcArea.bottom - lh);
    layout.bPicture = layout.rcTarget.Width() > 0 && layout.rcTarget.Height() > 0;
    return layout;
}

void RunSlideJob(CSlideJob& job, const CEffectRun& run)
{
    job.bDone = FALSE;
    if (job.pFitted != nullptr) {
        // The copy kept from an earlier showing.
        if (job.bHalvedCopies)
            job.halves = MakeHalvedCopies(job.pFitted.get());
        job.bDone = TRUE;
        return;
    }
    const CImage* pPicture = job.pProcessed;
    if (pPicture == nullptr) {
        if (job.pSource == nullptr)
            // A photo is fitted within the window, as on the main thread.
            job.pSource = LoadSlidePicture(job.strPath.c_str(), job.strSourceWhy, nullptr, job.rcArea.Width(),
                                           job.rcArea.Height());
        job.strLoadWhy = job.strSourceWhy;
        job.pMade = std::make_unique<CImage>(*job.pSource);
        // Without memory for the copy it is the default.
        if (job.pMade->GetWidth() != job.pSource->GetWidth() || job.pMade->GetHeight() != job.pSource->GetHeight())
            job.strLoadWhy = "not enough memory to copy it";
        job.strWhy = job.strLoadWhy;
        if (job.pEffect != nullptr && !ApplySlideEffect(job.pEffect, job.pMade, job.strWhy, &run)) {
            job.pMade.reset();
            return;
        }
        pPicture = job.pMade.get();
    }
    const CSlideLayout layout = GetSlideLayout(job.rcArea, job.nTextHeight);
    if (layout.bPicture) {
        job.rcDest = FitRect(layout.rcTarget, CRect(0, 0, pPicture->GetWidth(), pPicture->GetHeight()), FALSE);
        if (job.rcDest.Width() != pPicture->GetWidth() || job.rcDest.Height() != pPicture->GetHeight())
            job.pFitted = MakeStretchedCopy(const_cast<CImage*>(pPicture), job.rcDest.Width(), job.rcDest.Height());
        // The picture itself is only read back to be fitted again: it is
        // compressed here, not on the main thread.
        if (job.pCache != nullptr && job.pMade != nullptr && job.pFitted != nullptr)
            job.bCached = job.pCache->Append(job.pMade->GetBits(), job.pMade->GetPixelArraySize(), &job.blob,
                                             &job.strCacheError);
        CImage* pShown = job.pFitted != nullptr ? job.pFitted.get() : const_cast<CImage*>(pPicture);
        if (job.bHalvedCopies && pShown->GetWidth() == job.rcDest.Width() && pShown->GetHeight() == job.rcDest.Height())
            job.halves = MakeHalvedCopies(pShown);
    }
    job.bDone = TRUE;
}

std::size_t PeekSlidePictureBytes(const CString& strPath)
{
    // Without blocking: a pipe or device in the list must not hold up the
    // main thread here (the reader refuses it later).
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char header[26] = {};
    struct stat st;
    const ssize_t nRead = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, header, sizeof header, 0) : 0;
    ::close(fd);
    if (nRead < static_cast<ssize_t>(sizeof header) || header[0] != 'B' || header[1] != 'M')
        return 0;
    auto read32 = [&](int i) {
        return static_cast<std::int32_t>(std::uint32_t(header[i]) | std::uint32_t(header[i + 1]) << 8 |
                                         std::uint32_t(header[i + 2]) << 16 | std::uint32_t(header[i + 3]) << 24);
    };
    long long nWidth = read32(18);
    long long nHeight = std::llabs(static_cast<long long>(read32(22)));
    if (read32(14) == 12) { // the old core header: 16-bit sizes
        nWidth = header[18] | header[19] << 8;
        nHeight = header[20] | header[21] << 8;
    }
    if (nWidth <= 0 || nHeight <= 0 || nWidth * nHeight > kSlideMaxPixels)
        return 0;
    return static_cast<std::size_t>(((nWidth * 3 + 3) & ~3LL) * nHeight);
}
