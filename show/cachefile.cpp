// The cache file: a lock held from creation to deletion tells a running
// saver's file from one a killed run left behind. A new file is made under
// a temporary name, locked, and only then given the name Sweep looks for.
#include "show/cachefile.h"

#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sweep tells the two kinds of name apart by how they start: a temporary name begins with a dot,
// so it never passes for a finished "pictures-" file.
constexpr char kPrefix[] = "pictures-";
constexpr char kSuffix[] = ".cache";
constexpr char kNewPrefix[] = ".new-pictures-";
// Fast: a 12-megapixel picture compresses in a fraction of a slide's time.
constexpr int kLevel = 1;
// Size of the buffer through which compressed bytes pass on their way to and from the file, so
// neither direction holds a whole compressed picture in memory.
constexpr std::size_t kPiece = 1 << 20;
// A temporary name older than this belongs to a run killed while making it.
constexpr std::time_t kNewFileAge = 60;

std::string Describe(const std::string& strPath, int nErrno)
{
    return strPath + ": " + std::strerror(nErrno);
}

// Makes only the last level of the path. EEXIST counts as success whatever already bears the name;
// if that is no folder, making the file in it fails later and reports the reason.
bool MakeFolder(const std::string& strPath)
{
    return ::mkdir(strPath.c_str(), 0700) == 0 || errno == EEXIST;
}

bool StartsWith(const std::string& str, const char* pszPrefix)
{
    return str.rfind(pszPrefix, 0) == 0;
}

bool EndsWith(const std::string& str, const char* pszSuffix)
{
    const std::size_t n = std::strlen(pszSuffix);
    return str.size() >= n && str.compare(str.size() - n, n, pszSuffix) == 0;
}

// Writes at an explicit offset and leaves the descriptor's file position alone, so it can run
// beside Read's pread on the same descriptor. Short writes are continued where they stopped. On
// failure errno holds the reason and part of the data may already be in the file; Append cuts that
// off.
bool WriteAll(int fd, const unsigned char* p, std::size_t n, std::uint64_t nOffset)
{
    while (n > 0) {
        const ssize_t k = ::pwrite(fd, p, n, static_cast<off_t>(nOffset));
        if (k < 0 && errno == EINTR)
            continue;
        // A write of nothing sets no errno, so one is supplied here; otherwise the caller would
        // report a stale reason.
        if (k <= 0) {
            if (k == 0)
                errno = ENOSPC;
            return false;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
        nOffset += static_cast<std::uint64_t>(k);
    }
    return true;
}

} // namespace

CPictureCacheFile::CPictureCacheFile(std::string strFolder) : m_strFolder(std::move(strFolder)), m_fd(-1), m_nEnd(0) {}

// The name goes before the descriptor is closed, so the lock is held for as long as the file can
// be found. With m_fd still -1 no file was ever made and there is nothing to remove.
CPictureCacheFile::~CPictureCacheFile()
{
    if (m_fd >= 0) {
        ::unlink(m_strPath.c_str());
        ::close(m_fd);
    }
}

std::string CPictureCacheFile::GetDefaultFolder()
{
    // A relative XDG_CACHE_HOME is ignored, as it would depend on the working directory. Without
    // HOME the result is /.cache/pixsav.
    const char* pszCache = std::getenv("XDG_CACHE_HOME");
    if (pszCache != nullptr && pszCache[0] == '/')
        return std::string(pszCache) + "/pixsav";
    const char* pszHome = std::getenv("HOME");
    return std::string(pszHome != nullptr ? pszHome : "") + "/.cache/pixsav";
}

void CPictureCacheFile::Sweep(const std::string& strFolder)
{
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr)
        return;
    const int fdDir = ::dirfd(pDir);
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        const bool bNamed = StartsWith(strName, kPrefix) && EndsWith(strName, kSuffix);
        const bool bNew = StartsWith(strName, kNewPrefix);
        if (!bNamed && !bNew)
            continue;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of a matching name from
        // blocking the open. Both matter because the file type is checked only after opening.
        const int fd = ::openat(fdDir, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock is tried last, on regular files of this user only. A finished name was locked
        // before it was given, so a free lock means its run is gone. A temporary file is briefly
        // unlocked after its creation, hence the age test: one modified at second 1000 is left
        // alone through 1060 and can go from 1061.
        struct stat st {};
        const bool bStale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                            (bNamed || st.st_mtime + kNewFileAge < std::time(nullptr)) &&
                            ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Unlinked while this descriptor still holds the lock; closing it then releases the lock.
        if (bStale)
            ::unlinkat(fdDir, strName.c_str(), 0);
        ::close(fd);
    }
    ::closedir(pDir);
}

bool CPictureCacheFile::Open(std::string* pstrError)
{
    // For /home/u/.cache/pixsav this makes /home/u/.cache first. The result is not checked, since
    // making the folder itself then fails and gives the error. Levels further up are not made.
    const std::size_t nSlash = m_strFolder.rfind('/');
    if (nSlash != std::string::npos && nSlash > 0)
        MakeFolder(m_strFolder.substr(0, nSlash)); // ~/.cache itself may be missing
    if (!MakeFolder(m_strFolder)) {
        *pstrError = Describe(m_strFolder, errno);
        return false;
    }
    // mkostemp replaces the six X's in place, and the final name reuses them: .new-pictures-a1B2c3
    // becomes pictures-a1B2c3.cache.
    std::string strNew = m_strFolder + "/" + kNewPrefix + "XXXXXX";
    const int fd = ::mkostemp(strNew.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        *pstrError = Describe(m_strFolder, errno);
        return false;
    }
    const std::string strFinal = m_strFolder + "/" + kPrefix + strNew.substr(strNew.size() - 6) + kSuffix;
    // Lock first, rename second: under its final name an unlocked file would count as abandoned,
    // and another run's Sweep could delete it at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(strNew.c_str(), strFinal.c_str()) != 0) {
        *pstrError = Describe(strFinal, errno);
        ::unlink(strNew.c_str());
        ::close(fd);
        return false;
    }
    // The path before the descriptor: a reader that sees the file open sees its name.
    m_strPath = strFinal;
    m_nEnd = 0;
    m_fd = fd;
    return true;
}

bool CPictureCacheFile::Append(const unsigned char* pData, std::size_t nBytes, CBlob* pBlob, std::string* pstrError)
{
    // Covers the making of the file as well as m_nEnd, so two first calls cannot make two files
    // and no two blobs get the same offset. Read does not take this lock.
    const std::lock_guard<std::mutex> lock(m_appending);
    if (m_fd < 0 && !Open(pstrError))
        return false;
    ZSTD_CCtx* pCtx = ZSTD_createCCtx();
    if (pCtx == nullptr) {
        *pstrError = Describe(m_strPath, ENOMEM);
        return false;
    }
    ZSTD_CCtx_setParameter(pCtx, ZSTD_c_compressionLevel, kLevel);
    // The checksum lets Read notice pixels that changed on disk, even when their number is right.
    ZSTD_CCtx_setParameter(pCtx, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setPledgedSrcSize(pCtx, nBytes);
    std::vector<unsigned char> out(kPiece);
    ZSTD_inBuffer in{pData, nBytes, 0};
    // nAt runs ahead piece by piece while m_nEnd stays at the end of the last complete blob, which
    // is where a failure cuts the file back to.
    std::uint64_t nAt = m_nEnd;
    bool bOk = true;
    int nErrno = 0;
    for (;;) {
        ZSTD_outBuffer piece{out.data(), out.size(), 0};
        // ZSTD_e_end asks for the frame to be finished; the result is 0 only once everything is
        // flushed, so the loop goes on while output remains.
        const std::size_t nLeft = ZSTD_compressStream2(pCtx, &piece, &in, ZSTD_e_end);
        if (ZSTD_isError(nLeft)) {
            bOk = false;
            // A zstd error has no errno of its own, so it is reported as an input/output error.
            nErrno = EIO;
            break;
        }
        if (!WriteAll(m_fd, out.data(), piece.pos, nAt)) {
            bOk = false;
            nErrno = errno;
            break;
        }
        nAt += piece.pos;
        if (nLeft == 0)
            break;
    }
    ZSTD_freeCCtx(pCtx);
    if (!bOk) {
        // Nothing half written stays behind.
        if (::ftruncate(m_fd, static_cast<off_t>(m_nEnd)) != 0) {
            // The blob is not recorded either way.
        }
        *pstrError = Describe(m_strPath, nErrno);
        return false;
    }
    pBlob->nOffset = m_nEnd;
    pBlob->nSize = nAt - m_nEnd;
    m_nEnd = nAt;
    return true;
}

const std::string& CPictureCacheFile::GetPath() const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call. m_fd is tested before m_strPath is touched because Open sets it last.
    static const std::string strNone;
    return m_fd >= 0 ? m_strPath : strNone;
}

bool CPictureCacheFile::Read(const CBlob& blob, unsigned char* pData, std::size_t nBytes, std::string* pstrError)
{
    if (m_fd < 0) {
        *pstrError = "no cache file";
        return false;
    }
    ZSTD_DCtx* pCtx = ZSTD_createDCtx();
    if (pCtx == nullptr) {
        *pstrError = Describe(m_strPath, ENOMEM);
        return false;
    }
    std::vector<unsigned char> piece(kPiece);
    ZSTD_outBuffer out{pData, nBytes, 0};
    std::uint64_t nDone = 0;
    // Starts nonzero so that an empty blob, for which the loop never runs, fails the final check.
    std::size_t nLast = 1;
    bool bOk = true;
    while (nDone < blob.nSize && bOk) {
        // Never reads past the blob into the next one: a blob of 1,300,000 bytes is asked for as
        // 1,048,576 and then 251,424.
        const std::size_t nWant = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), blob.nSize - nDone));
        const ssize_t k = ::pread(m_fd, piece.data(), nWant, static_cast<off_t>(blob.nOffset + nDone));
        if (k < 0 && errno == EINTR)
            continue;
        // End of file inside the blob means the file is shorter than what was recorded; as read
        // sets no errno then, EIO stands in.
        if (k <= 0) {
            *pstrError = Describe(m_strPath, k == 0 ? EIO : errno);
            bOk = false;
            break;
        }
        ZSTD_inBuffer in{piece.data(), static_cast<std::size_t>(k), 0};
        while (in.pos < in.size) {
            nLast = ZSTD_decompressStream(pCtx, &out, &in);
            // Also stops when the array is full but the frame wants to go on with input left over.
            // Without this the inner loop could call zstd again and again with no room for output.
            if (ZSTD_isError(nLast) || (out.pos == out.size && nLast != 0 && in.pos < in.size)) {
                *pstrError = m_strPath + ": a cached picture does not read back as written";
                bOk = false;
                break;
            }
        }
        nDone += static_cast<std::uint64_t>(k);
    }
    ZSTD_freeDCtx(pCtx);
    // A complete frame ends with nLast 0 and fills exactly the array.
    if (bOk && (nLast != 0 || out.pos != nBytes)) {
        *pstrError = m_strPath + ": a cached picture does not read back as written";
        bOk = false;
    }
    return bOk;
}
