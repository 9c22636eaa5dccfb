// Extraction into a mkdtemp folder under $TMPDIR (or /tmp).
#include "resources/demo.h"

#include "platform/resources/resource.h"
#include "resources/module.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Unpacks the program's built-in pictures into a new temporary folder. Extract makes the folder,
// writes one file per resource and notes its path; UseInSettings hands those paths on, so it
// belongs after a successful Extract. The destructor removes the noted files first, since rmdir
// takes only an empty folder, and the object must therefore outlive the use of its paths.
CDemoPictures::~CDemoPictures()
{
    for (const CString& path : m_paths)
        std::remove(path.c_str());
    if (!m_strFolder.empty())
        rmdir(m_strFolder.c_str());
}

BOOL CDemoPictures::Extract(CString& strError)
{
    const char* pszTmp = std::getenv("TMPDIR");
    std::string strTemplate = std::string(pszTmp != nullptr && *pszTmp != '\0' ? pszTmp : "/tmp") +
                              "/pixsav-demo-XXXXXX";
    std::vector<char> buffer(strTemplate.begin(), strTemplate.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        strError = "cannot make a folder for the demo pictures in " + strTemplate;
        return FALSE;
    }
    m_strFolder = buffer.data();

    HINSTANCE hModule = GetPixsavModule();
    // The numbers must have no gap: with 1, 2 and 4 present, 4 is never reached.
    for (UINT nId = 1;; ++nId) {
        const BYTE* pData = nullptr;
        std::size_t nSize = 0;
        if (!FindResourceData(hModule, nId, "DEMO", &pData, &nSize))
            break;
        const CString path = m_strFolder + "/demo-" + std::to_string(nId) + ".bmp";
        FILE* pFile = std::fopen(path.c_str(), "wb");
        if (pFile == nullptr) {
            strError = "cannot write " + path;
            return FALSE;
        }
        // Noted before the writing, so that a half-written file is removed too.
        m_paths.push_back(path);
        const bool bWritten = std::fwrite(pData, 1, nSize, pFile) == nSize;
        // Buffered data may reach the disk only in fclose, so its result counts as well; it comes
        // first so that the file is closed even after a short write.
        if (std::fclose(pFile) != 0 || !bWritten) {
            strError = "cannot write " + path;
            return FALSE;
        }
    }
    if (m_paths.empty()) {
        strError = "this program holds no demo pictures";
        return FALSE;
    }
    return TRUE;
}

void CDemoPictures::UseInSettings(CSaverSettings* pSettings) const
{
    pSettings->SetImages(m_paths);
    pSettings->SetEnableTransitions(TRUE);
    pSettings->SetEnableSound(TRUE);
}
