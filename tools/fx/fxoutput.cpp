// Writing through a temporary file renamed over the output.
#include "tools/fx/fxoutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file made by mkstemp: new, private, never a link followed.
class CTempFile : public CFile {
public:
    BOOL Create(CString& strTemplate)
    {
        // mkostemp writes the name it chose over the X's in the caller's own string, so
        // strTemplate afterwards names the real file.
        m_fd = ::mkostemp(strTemplate.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_nError = errno;
            return FALSE;
        }
        m_strPath = strTemplate;
        return TRUE;
    }
    // Flushed and closed; FALSE with the error kept when either fails.
    BOOL Finish()
    {
        const int fd = m_fd;
        // Given up before the close, so the object no longer holds a descriptor number the system
        // may hand out again.
        m_fd = -1;
        const bool bSynced = ::fsync(fd) == 0;
        if (!bSynced)
            m_nError = errno;
        // A failed fsync keeps its own error, as the first cause; close's error counts only after
        // a good sync.
        if (::close(fd) != 0 && bSynced && errno != EINTR) {
            m_nError = errno;
            return FALSE;
        }
        return bSynced ? TRUE : FALSE;
    }
    int Descriptor() const { return m_fd; }
};

CString FolderOf(const CString& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    // "out/a.bmp" gives "out", "/a.bmp" gives "/", and a bare "a.bmp" gives ".".
    return nSlash == CString::npos ? CString(".") : nSlash == 0 ? CString("/") : strPath.substr(0, nSlash);
}

CString NameOf(const CString& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    return nSlash == CString::npos ? strPath : strPath.substr(nSlash + 1);
}

} // namespace

BOOL WriteWholeFile(const CString& strPath, const std::function<BOOL(CFile&)>& write, CString& strWhy)
{
    // The temporary file sits beside the output because rename cannot cross file systems:
    // "out/a.bmp" is written as "out/.a.bmp.XXXXXX" with the X's replaced.
    CString strTemp = FolderOf(strPath) + "/." + NameOf(strPath) + ".XXXXXX";
    CTempFile file;
    if (!file.Create(strTemp)) {
        strWhy = std::strerror(file.GetError());
        return FALSE;
    }
    // The mode a plain create would give: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkostemp creates the file with mode 0600, which the rename would carry over to the output; a
    // umask of 022 makes it 0644 here.
    BOOL bOk = ::fchmod(file.Descriptor(), 0666 & ~mask) == 0 ? TRUE : FALSE;
    if (!bOk)
        strWhy = std::strerror(errno);
    if (bOk && !write(file)) {
        bOk = FALSE;
        // The callback may fail without the file recording an error, hence the fixed text.
        strWhy = file.GetError() != 0 ? std::strerror(file.GetError()) : "write failed";
    }
    if (bOk && !file.Finish()) {
        bOk = FALSE;
        strWhy = std::strerror(file.GetError());
    }
    // Comes after Finish, so the bytes are synced before the output's name points to them; rename
    // replaces an existing file in one step.
    if (bOk && ::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        bOk = FALSE;
        strWhy = std::strerror(errno);
    }
    if (!bOk) {
        file.Close();
        ::unlink(strTemp.c_str());
    }
    return bOk;
}
