// Writing pictures: a temporary name beside the final one, O_EXCL so two
// runs never share it, fsync before the rename so a crash leaves the whole
// picture or none.
#include "tools/import/pictures.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the low nBytes of v at offset at, lowest byte first: 54 over four bytes becomes 36 00 00
// 00 in hex. The string must already reach at + nBytes, and nBytes must not exceed 4, the width of
// v.
void PutLe(std::string& s, std::size_t at, std::uint32_t v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A quota or a file-size limit counts as a full disk too, since the next picture would meet it as
// well; CImportRun stops its other workers on that result.
bool IsDiskFull(int nErrno)
{
    return nErrno == ENOSPC || nErrno == EDQUOT || nErrno == EFBIG;
}

std::string TempName(const std::string& strFolder, const std::string& strName)
{
    // One generator per thread, so workers draw suffixes without a lock. The suffix takes 13
    // characters and its terminator, well within 24.
    static thread_local std::mt19937_64 random(std::random_device{}());
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
    return strFolder + "/." + strName + suffix;
}

} // namespace

std::string GetPicturesFolder()
{
    const char* pszData = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (pszData != nullptr && pszData[0] == '/') {
        base = pszData;
    } else {
        const char* pszHome = std::getenv("HOME");
        if (pszHome == nullptr || pszHome[0] != '/')
            return std::string();
        base = std::string(pszHome) + "/.local/share";
    }
    // Folds "/data//" to "/data", so the folder has one spelling when paths are built from it.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/pixsav/pictures";
}

std::string EncodeBmp(CPhotoPixels& pixels)
{
    const std::uint32_t nWidth = static_cast<std::uint32_t>(pixels.m_nWidth);
    const std::uint32_t nHeight = static_cast<std::uint32_t>(pixels.m_nHeight);
    // Rounds the row up to a multiple of four: width 5 needs 15 bytes and gets 16, width 4 needs
    // 12 and keeps 12.
    const std::size_t nStride = (static_cast<std::size_t>(nWidth) * 3 + 3) & ~std::size_t{3};
    const std::size_t nArray = nStride * nHeight;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
    // row padding and the header fields not set below, among them compression, where zero means
    // none.
    std::string bmp(54 + nArray, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLe(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
    PutLe(bmp, 10, 54, 4);
    PutLe(bmp, 14, 40, 4);
    PutLe(bmp, 18, nWidth, 4);
    // A positive height tells readers that the bottom row comes first, which the copy loop must
    // match.
    PutLe(bmp, 22, nHeight, 4);
    PutLe(bmp, 26, 1, 2);
    PutLe(bmp, 28, 24, 2);
    PutLe(bmp, 34, static_cast<std::uint32_t>(nArray), 4);
    PutLe(bmp, 38, 2835, 4); // 72 DPI
    PutLe(bmp, 42, 2835, 4);
    for (std::uint32_t y = 0; y < nHeight; ++y) {
        const std::uint8_t* pSrc = pixels.m_rgb.data() + static_cast<std::size_t>(y) * nWidth * 3;
        // With three rows, source row 0 lands in file row 2 and row 2 in file row 0. BMP stores
        // blue first, so red and blue change places below.
        char* pDst = bmp.data() + 54 + (nHeight - 1 - y) * nStride;
        for (std::uint32_t x = 0; x < nWidth; ++x, pSrc += 3, pDst += 3) {
            pDst[0] = static_cast<char>(pSrc[2]);
            pDst[1] = static_cast<char>(pSrc[1]);
            pDst[2] = static_cast<char>(pSrc[0]);
        }
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity while
    // the picture is being written.
    std::vector<std::uint8_t>().swap(pixels.m_rgb);
    return bmp;
}

int CWrittenFiles::CreateTemp(const std::string& strPath)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_bClosed) {
        errno = 0;
        return -1;
    }
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Recorded under the same lock as the creation, so RemoveAllAndClose cannot run between the
    // two and miss the file.
    if (fd >= 0)
        m_temps.insert(strPath);
    return fd;
}

bool CWrittenFiles::Commit(const std::string& strTemp, const std::string& strFinal)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_bClosed) {
        errno = 0;
        return false;
    }
    // The name leaves m_temps whether or not the rename works; a failed rename is cleaned up right
    // here, so no later Discard is needed.
    m_temps.erase(strTemp);
    if (::rename(strTemp.c_str(), strFinal.c_str()) != 0) {
        const int nErrno = errno;
        ::unlink(strTemp.c_str());
        // unlink may overwrite errno, and the caller reports the reason for the rename's failure.
        errno = nErrno;
        return false;
    }
    m_created.insert(strFinal);
    return true;
}

void CWrittenFiles::Discard(const std::string& strTemp)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Unlinks only a name still on record, so a file already removed by RemoveAllAndClose is left
    // alone.
    if (m_temps.erase(strTemp) != 0)
        ::unlink(strTemp.c_str());
}

void CWrittenFiles::RemoveAllAndClose()
{
    // Held for good: a worker that tries to start a file after this blocks
    // or sees the run closed.
    m_mutex.lock();
    // From here CreateTemp and Commit refuse with errno 0, which WritePicture turns into Closing
    // instead of an error.
    m_bClosed = true;
    for (const std::string& path : m_temps)
        ::unlink(path.c_str());
    for (const std::string& path : m_created)
        ::unlink(path.c_str());
    m_temps.clear();
    m_created.clear();
    m_mutex.unlock();
}

EWriteResult WritePicture(const std::string& strFolder, const std::string& strName, const std::string& strBmp,
                          CWrittenFiles& files, std::string& strError)
{
    const std::string strFinal = strFolder + "/" + strName;
    struct stat st;
    // Kind and size alone decide; the contents are not compared. A file of another size is written
    // anew and replaced by the rename.
    if (::stat(strFinal.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) == strBmp.size())
        return EWriteResult::Exists;

    const std::string strTemp = TempName(strFolder, strName);
    const int fd = files.CreateTemp(strTemp);
    if (fd < 0) {
        const int nErrno = errno;
        if (nErrno == 0)
            return EWriteResult::Closing;
        strError = "cannot create " + strTemp + ": " + std::strerror(nErrno);
        return IsDiskFull(nErrno) ? EWriteResult::DiskFull : EWriteResult::Failed;
    }
    auto fail = [&](const char* pszWhat, int nErrno) {
        files.Discard(strTemp);
        strError = std::string(pszWhat) + " " + strFinal + ": " + std::strerror(nErrno);
        return IsDiskFull(nErrno) ? EWriteResult::DiskFull : EWriteResult::Failed;
    };
    std::size_t nDone = 0;
    while (nDone < strBmp.size()) {
        // write may take only part of the data, so nDone advances by what was accepted and the
        // next call starts there.
        ssize_t n = ::write(fd, strBmp.data() + nDone, strBmp.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk.
            int nErrno = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail("cannot write", nErrno);
        }
        nDone += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int nErrno = errno;
        ::close(fd);
        return fail("cannot write", nErrno);
    }
    // close can deliver a late write error, so it is checked before the picture gets its final
    // name.
    if (::close(fd) != 0)
        return fail("cannot write", errno);
    if (!files.Commit(strTemp, strFinal)) {
        if (errno == 0)
            return EWriteResult::Closing;
        strError = "cannot rename the new picture to " + strFinal + ": " + std::strerror(errno);
        return EWriteResult::Failed;
    }
    return EWriteResult::Ok;
}
