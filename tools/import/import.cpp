// The steps of one photo. The bytes are read once: the name is their hash
// and the decoder gets the same bytes, so a file changing under us cannot
// give a picture that belongs to another name.
#include "tools/import/import.h"

#include "tools/import/hash.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Polled before each chunk read and between the later steps. A null m_pStop means the job cannot
// be stopped.
bool Stopping(const CImportJob& job)
{
    return job.m_pStop != nullptr && job.m_pStop->load();
}

// Sets only the message: m_state already defaults to Failed.
CImportResult Failed(std::string strError)
{
    CImportResult result;
    result.m_strError = std::move(strError);
    return result;
}

CImportResult Stopped()
{
    CImportResult result;
    result.m_state = EImportState::Stopped;
    return result;
}

} // namespace

// Tries the cheap answers first: the index by stamp, then the name by hash, and only then a decode
// and a write. job.m_pIndex and job.m_pStop may be null, but job.m_pFiles must be set because the
// write dereferences it.
CImportResult ImportPhoto(const CPhotoTask& task, const CImportJob& job)
{
    CImportResult result;
    struct stat before;
    const bool bHaveStat = ::stat(task.m_strPath.c_str(), &before) == 0;
    if (!bHaveStat)
        return Failed(std::strerror(errno));
    if (S_ISDIR(before.st_mode))
        return Failed("is a folder");
    // Pipes and devices skip the index lookup, the file size limit and the stamp comparisons, and
    // their result stays unstamped.
    const bool bRegular = S_ISREG(before.st_mode);

    // Unchanged since the last import at this size: no need to read it.
    if (bRegular && job.m_pIndex != nullptr) {
        // A hit returns before the file is opened, so name and stamp come from the record.
        if (const CSourceRecord* pRecord = job.m_pIndex->FindUnchanged(task.m_strPath, before, job.m_nBoxWidth,
                                                                       job.m_nBoxHeight, job.m_strFolder)) {
            result.m_state = EImportState::Unchanged;
            result.m_strName = pRecord->m_strName;
            result.m_bStamped = true;
            result.m_stamp = pRecord->m_stamp;
            return result;
        }
    }
    if (bRegular && before.st_size > kMaxPhotoFileSize)
        return Failed("the file is larger than 1 GiB, too large for a photo");

    // A pipe or device named on the command line blocks here until it has data.
    int fd = ::open(task.m_strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Failed("vanished before it could be read")
                               : Failed(std::string("cannot open: ") + std::strerror(errno));
    struct stat opened;
    // The path may have been replaced between stat and open, so the descriptor's stamp must match
    // the one the index was asked about.
    if (::fstat(fd, &opened) != 0 || (bRegular && MakeStamp(opened) != MakeStamp(before))) {
        ::close(fd);
        return Failed("changed while it was read");
    }
    std::string bytes;
    if (bRegular)
        bytes.reserve(static_cast<std::size_t>(opened.st_size));
    char buffer[65536];
    for (;;) {
        if (Stopping(job)) {
            ::close(fd);
            return Stopped();
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read goes back to the top of the loop, where the stop flag is looked at
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first because close may overwrite errno.
            int nErrno = errno;
            ::close(fd);
            return Failed(std::string("cannot read: ") + std::strerror(nErrno));
        }
        if (n == 0)
            break;
        // Tested before the append, so bytes never exceeds the limit. A pipe may deliver exactly
        // 268435456 bytes; one more fails.
        if (static_cast<long long>(bytes.size()) + n > (bRegular ? kMaxPhotoFileSize : kMaxStreamSize)) {
            ::close(fd);
            return Failed(bRegular ? "grew past 1 GiB while it was read"
                                   : "more than 256 MiB from a pipe or device, too much for a photo");
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    struct stat after;
    // Catches a file written in place during the read.
    const bool bSame = ::fstat(fd, &after) == 0 && (!bRegular || MakeStamp(after) == MakeStamp(opened));
    ::close(fd);
    if (!bSame)
        return Failed("changed while it was read");
    if (bRegular) {
        // The descriptor still refers to the old file after a rename over the path, so the path
        // itself is looked up again.
        struct stat now;
        if (::stat(task.m_strPath.c_str(), &now) != 0)
            return Failed("vanished while it was read");
        if (MakeStamp(now) != MakeStamp(opened))
            return Failed("changed while it was read");
        result.m_bStamped = true;
        result.m_stamp = MakeStamp(opened);
    }
    if (Stopping(job))
        return Stopped();

    result.m_strName = MakePictureName(bytes.data(), bytes.size(), job.m_nBoxWidth, job.m_nBoxHeight);
    // Skips the decode when these bytes at this box already have a picture. The stamp set above
    // stays in the result.
    if (IsPictureFile(job.m_strFolder, result.m_strName)) {
        result.m_state = EImportState::Unchanged;
        return result;
    }

    CPhotoPixels pixels;
    std::string strError;
    std::string().swap(bytes);
    CPhotoFit fit;
    fit.m_nWidth = job.m_nBoxWidth;
    fit.m_nHeight = job.m_nBoxHeight;
    const CPhotoOutcome decoded = DecodePhotoFile(task.m_strPath, fit, pixels);
    if (decoded.m_result != EPhotoResult::Ok) {
        // Filled in here rather than through Failed(), which would lose the name and stamp.
        result.m_state = EImportState::Failed;
        result.m_strError = decoded.m_result == EPhotoResult::Damaged
                                ? "cannot be decoded, truncated or damaged: " + decoded.m_strError
                                : decoded.m_strError;
        return result;
    }
    // Last look at the flag before anything is written.
    if (Stopping(job))
        return Stopped();
    const std::string bmp = EncodeBmp(pixels);
    switch (WritePicture(job.m_strFolder, result.m_strName, bmp, *job.m_pFiles, strError)) {
    case EWriteResult::Ok: result.m_state = EImportState::Imported; break;
    // The picture can appear between the check above and this write, so this is no error.
    case EWriteResult::Exists: result.m_state = EImportState::Unchanged; break;
    case EWriteResult::DiskFull:
        result.m_state = EImportState::DiskFull;
        result.m_strError = strError;
        break;
    case EWriteResult::Failed:
        result.m_state = EImportState::Failed;
        result.m_strError = strError;
        break;
    case EWriteResult::Closing: return Stopped();
    }
    return result;
}
