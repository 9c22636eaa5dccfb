// The drop rules for stored picture paths, shared by the settings' load and
// the tools that explain it.
#include "settings/image_entry.h"

#include "platform/files/file.h"
#include "settings/file_path.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Judges picture paths in a fixed order: empty, then nothing at the path, then the extension, so a
// missing file with a wrong extension counts as missing. A single path is looked up whole, while
// CImagePathChecker keeps the last folder open between calls. CheckImageEntries splits a list into
// slices, each with its own checker.
EImageCheck CheckImagePath(const CString& path)
{
    if (path.empty())
        return EImageCheck::NoValue;
    CFileStatus status;
    if (!CFile::GetStatus(path.c_str(), status))
        return EImageCheck::MissingFile;
    if (!HasPictureExtension(path))
        return EImageCheck::NotBmp;
    return EImageCheck::Kept;
}

CImagePathChecker::~CImagePathChecker()
{
    if (m_nFolderFd >= 0)
        ::close(m_nFolderFd);
}

EImageCheck CImagePathChecker::Check(const CString& path)
{
    if (path.empty())
        return EImageCheck::NoValue;
    const size_t nSlash = path.rfind('/');
    // A bare name has no folder part, and "/a.bmp" would leave an empty one that cannot be opened.
    if (nSlash == CString::npos || nSlash == 0)
        return CheckImagePath(path);
    if (m_nFolderFd < 0 || path.compare(0, nSlash, m_strFolder) != 0 || m_strFolder.size() != nSlash) {
        if (m_nFolderFd >= 0)
            ::close(m_nFolderFd);
        m_strFolder = path.substr(0, nSlash);
        // O_PATH needs no read permission on the folder itself; search permission is enough for
        // the lookups.
        m_nFolderFd = ::open(m_strFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (m_nFolderFd < 0)
        return CheckImagePath(path); // the folder itself decides: the whole path is looked at
    struct stat st;
    // Flags of 0 follow symbolic links, so a dangling link counts as missing.
    if (::fstatat(m_nFolderFd, path.c_str() + nSlash + 1, &st, 0) != 0)
        return EImageCheck::MissingFile;
    if (!HasPictureExtension(path))
        return EImageCheck::NotBmp;
    return EImageCheck::Kept;
}

void CheckImageEntries(std::vector<CImageEntry>& entries)
{
    // A thread per 12,500 entries, at most eight and one per core: a warm
    // lookup is a couple of microseconds, so only long lists are worth it.
    constexpr size_t kPerThread = 12500;
    const size_t nCores = std::max(1u, std::thread::hardware_concurrency());
    // Rounds up: 12,500 entries give one thread, 12,501 two if the cores allow, an empty list
    // none.
    const size_t nThreads = std::min<size_t>(std::min<size_t>(8, nCores),
                                             (entries.size() + kPerThread - 1) / kPerThread);
    // Slices don't overlap and the vector keeps its size, so the threads write without a lock.
    auto checkRange = [&](size_t nFrom, size_t nTo) {
        CImagePathChecker checker;
        for (size_t i = nFrom; i < nTo; ++i)
            entries[i].m_check = checker.Check(entries[i].m_strPath);
    };
    if (nThreads <= 1) {
        checkRange(0, entries.size());
        return;
    }
    std::vector<std::thread> threads;
    // Rounded up, so the last slice is clamped: 25,001 entries on three threads make chunks of
    // 8,334, the last ending at 25,001, not 25,002.
    const size_t nChunk = (entries.size() + nThreads - 1) / nThreads;
    for (size_t t = 1; t < nThreads; ++t)
        threads.emplace_back(checkRange, std::min(entries.size(), t * nChunk),
                             std::min(entries.size(), (t + 1) * nChunk));
    checkRange(0, std::min(entries.size(), nChunk));
    // The threads use this call's locals by reference, so they must finish before it returns.
    for (std::thread& thread : threads)
        thread.join();
}

const char* DescribeImageCheck(EImageCheck check)
{
    switch (check) {
    case EImageCheck::Kept: return "";
    case EImageCheck::NoValue: return "no value";
    case EImageCheck::MissingFile: return "missing file";
    case EImageCheck::NotBmp: return "not .bmp or a photo";
    }
    return "";
}
