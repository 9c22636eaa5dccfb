// A binary file over a POSIX descriptor, and the file-status query. Reads and
// writes loop over partial transfers and interrupted calls; a file opened
// for reading must be a regular file.
#include "platform/files/file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

// Holds one POSIX descriptor in m_fd, where -1 means closed, and moves whole blocks through it
// however the system splits them. Open checks what it opened before it stores the descriptor, so
// the other methods only need to test m_fd. A failing Read, Write or EndGather sets m_bError and
// m_nError, which stay set through later successes until the next Open. Between BeginGather and
// EndGather, Write only lists pointers, and EndGather then hands the list to writev in batches.
CFile::CFile() : m_fd(-1), m_bError(false), m_nError(0) {}

CFile::~CFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    // Closing comes first, so a failed Open leaves the object closed, not on its former file.
    Close();
    m_bError = false;
    m_nError = 0;
    if (lpszFileName == nullptr)
        return FALSE;
    int flags = O_CLOEXEC;
    // modeReadWrite wins when both bits are set; modeRead is 0, so it is what remains when neither
    // is. shareDenyWrite and typeBinary change nothing here.
    if (nOpenFlags & modeReadWrite)
        flags |= O_RDWR;
    else if (nOpenFlags & modeWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (nOpenFlags & modeCreate)
        flags |= O_CREAT | O_TRUNC;
    // Reading never waits for a writer: a FIFO or a device named like a
    // picture would otherwise block open() for good.
    const bool bReadOnly = (nOpenFlags & (modeWrite | modeReadWrite)) == 0;
    if (bReadOnly)
        flags |= O_NONBLOCK;
    int fd;
    do {
        fd = ::open(lpszFileName, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_nError = errno;
        return FALSE;
    }
    // Reading a directory fails only at read(); refuse it here instead, and
    // anything else that is not a plain file when reading.
    struct stat st;
    // Asking the open descriptor, not the path, means the file checked is the file used, even if
    // the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0)
        m_nError = errno;
    else if (S_ISDIR(st.st_mode))
        m_nError = EISDIR;
    else if (bReadOnly && !S_ISREG(st.st_mode))
        m_nError = kErrorNotRegular;
    if (m_nError != 0) {
        ::close(fd);
        // kErrorNotRegular is negative and no errno value, so errno gets EINVAL in its place. Set
        // after close(), which may change errno itself.
        errno = m_nError > 0 ? m_nError : EINVAL;
        return FALSE;
    }
    // Only open() needed the flag; reads then run in the usual blocking mode.
    if (bReadOnly)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_strPath = lpszFileName;
    return TRUE;
}

void CFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Keeps a second Close or the destructor from closing a number the system may have given to
    // another file. The error fields stay readable.
    m_fd = -1;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (m_fd < 0)
        return 0;
    BYTE* p = static_cast<BYTE*>(lpBuf);
    UINT nDone = 0;
    // A short transfer is not the end, only 0 is: asked for 100 bytes, read() may give 60 and then
    // 40. After an error the bytes already read still count in the result.
    while (nDone < nCount) {
        ssize_t n = ::read(m_fd, p + nDone, nCount - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_bError = true;
            m_nError = errno;
            break;
        }
        if (n == 0)
            break;
        nDone += static_cast<UINT>(n);
    }
    return nDone;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_fd < 0)
        return FALSE;
    // TRUE here only means noted; a failure to write shows in EndGather.
    if (m_bGathering) {
        if (nCount > 0)
            m_gathered.emplace_back(static_cast<const BYTE*>(lpBuf), nCount);
        return TRUE;
    }
    const BYTE* p = static_cast<const BYTE*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nCount) {
        ssize_t n = ::write(m_fd, p + nDone, nCount - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_bError = true;
            m_nError = errno;
            return FALSE;
        }
        nDone += static_cast<UINT>(n);
    }
    return TRUE;
}

void CFile::BeginGather()
{
    m_bGathering = true;
    m_gathered.clear();
}

BOOL CFile::EndGather()
{
    m_bGathering = false;
    std::vector<std::pair<const BYTE*, size_t>> pieces;
    // With the list moved out and the flag cleared, each return below leaves the object ready for
    // direct writes.
    pieces.swap(m_gathered);
    if (pieces.empty())
        return TRUE;
    if (m_fd < 0)
        return FALSE;
    // writev refuses more than IOV_MAX entries, so this array is refilled for each batch.
    std::vector<iovec> iov(std::min<size_t>(pieces.size(), IOV_MAX));
    size_t nNext = 0;   // first piece not wholly written
    size_t nOffset = 0; // bytes of it already written
    while (nNext < pieces.size()) {
        const size_t nCount = std::min(iov.size(), pieces.size() - nNext);
        for (size_t i = 0; i < nCount; ++i) {
            const auto& [p, n] = pieces[nNext + i];
            // Only the first piece of a batch can have been written in part.
            const size_t nSkip = i == 0 ? nOffset : 0;
            iov[i].iov_base = const_cast<BYTE*>(p + nSkip);
            iov[i].iov_len = n - nSkip;
        }
        ssize_t nWritten = ::writev(m_fd, iov.data(), static_cast<int>(nCount));
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            m_bError = true;
            m_nError = errno;
            return FALSE;
        }
        // Past the pieces that went whole; into the one that went in part.
        size_t nLeft = static_cast<size_t>(nWritten);
        // With pieces of 10, 20 and 5 bytes and 15 written, the first is passed, 5 is less than
        // 20, and nOffset becomes 5. If the next call writes 20, the 15 left of the second and all
        // 5 of the third are passed.
        while (nNext < pieces.size() && nLeft >= pieces[nNext].second - nOffset) {
            nLeft -= pieces[nNext].second - nOffset;
            nOffset = 0;
            ++nNext;
        }
        // Added, not assigned, since one piece may be cut short several times in a row.
        nOffset += nLeft;
    }
    return TRUE;
}

LONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_fd < 0)
        return -1;
    // A value other than current or end counts from the beginning.
    int whence = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    return pos < 0 ? -1 : static_cast<LONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_fd < 0)
        return 0;
    // A seek by 0 from the current position tells it without moving.
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    struct stat st;
    if (lpszFileName == nullptr || ::stat(lpszFileName, &st) != 0)
        return FALSE;
    rStatus.m_mtime = st.st_mtime;
    rStatus.m_size = static_cast<ULONGLONG>(st.st_size);
    rStatus.m_bDirectory = S_ISDIR(st.st_mode) ? TRUE : FALSE;
    rStatus.m_bRegular = S_ISREG(st.st_mode) ? TRUE : FALSE;
    return TRUE;
}

CString CFile::DescribeError(int nError)
{
    // strerror knows only errno values, so the class's own code is answered first.
    if (nError == kErrorNotRegular)
        return "not a regular file";
    return std::strerror(nError);
}
