// The list is saved before this runs; a copy is unlinked, then the index
// forgets it. A kill between the two leaves a record of a missing copy,
// which the next run drops like any other.
#include "tools/import/copies.h"

#include "photo/picturesfolder.h"
#include "platform/registry/registry_io.h"
#include "platform/registry/registry_store.h"
#include "tools/import/picture_list.h"
#include "tools/import/sources.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

void AfterWrite()
{
    static int nWrites = 0;
    const char* pszKill = std::getenv("PIXSAV_IMPORT_TEST_KILL_AFTER");
    if (pszKill != nullptr && ++nWrites == std::atoi(pszKill))
        ::raise(SIGKILL);
}

CCopiesDeleted DeleteCopies(const std::string& strFolder, const std::set<std::string>& names)
{
    CCopiesDeleted result;
    if (names.empty() || strFolder.empty())
        return result;
    CPicturesFolderLock lock(strFolder, CPicturesFolderLock::EMode::Exclusive);
    if (!lock.IsHeld()) {
        result.m_bDeferred = true;
        return result;
    }
    std::set<std::string> gone;
    for (const std::string& name : names) {
        const std::string strPath = strFolder + "/" + name;
        if (::unlink(strPath.c_str()) == 0 || errno == ENOENT) {
            gone.insert(name);
            ++result.m_nDeleted;
            AfterWrite();
        } else {
            std::fprintf(stderr, "pixsav-import: %s: cannot delete (%s)\n", strPath.c_str(), std::strerror(errno));
            ++result.m_nFailures;
        }
    }
    // Read again under the lock: another run may have changed it meanwhile.
    const std::string strIndexPath = strFolder + "/" + CSourceIndex::kFileName;
    const std::string strText = ReadWholeFile(strIndexPath);
    CSourceIndex index;
    index.Parse(strText);
    index.Remove(gone);
    if (const std::string text = index.Format(); text != strText && !strText.empty()) {
        if (LONG lError = ReplaceFileAtomically(strIndexPath, text, 0600); lError != ERROR_SUCCESS) {
            std::fprintf(stderr, "pixsav-import: %s: cannot write (%s)\n", strIndexPath.c_str(),
                         DescribeRegistryError(lError));
            ++result.m_nFailures;
        } else {
            AfterWrite();
        }
    }
    return result;
}
