// flock on the folder itself: released by the kernel when the process
// ends, however it ends, so a killed saver or import never leaves it held.
#include "photo/picturesfolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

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
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/pixsav/pictures";
}

CPicturesFolderLock::CPicturesFolderLock(const std::string& strFolder, EMode mode)
{
    if (strFolder.empty())
        return;
    m_fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    int nResult;
    do
        nResult = ::flock(m_fd, mode == EMode::Shared ? LOCK_SH : LOCK_EX | LOCK_NB);
    while (nResult != 0 && errno == EINTR);
    if (nResult != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

CPicturesFolderLock::~CPicturesFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HoldPicturesFolderWhileShowing()
{
    static std::once_flag held;
    std::call_once(held, [] {
        // Kept for good: the saver may show a listed copy until it ends.
        static CPicturesFolderLock lock(GetPicturesFolder(), CPicturesFolderLock::EMode::Shared);
    });
}
