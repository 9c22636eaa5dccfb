// --list and --dry-run.
#include "tools/import/reports.h"

#include "tools/import/picture_list.h"
#include "tools/import/pictures.h"

#include <cstdio>
#include <set>
#include <sys/stat.h>

// Numbers the entries from 1 in list order. An entry outside the pictures folder, or one inside it
// that the index does not know, is shown as added by hand.
int ListPictures()
{
    const std::string strFolder = GetPicturesFolder();
    const CSourceIndex index = LoadIndex(strFolder);
    CSaverSettings* pSettings = GetSaverSettings();
    const CStringArray images = CurrentList(*pSettings);
    std::printf("Pictures: %zu (%s)\n", images.size(), strFolder.c_str());
    int n = 0;
    for (const CString& image : images) {
        const std::string strName = PictureNameIn(strFolder, image);
        // The record pointer leads into index, which stays unchanged for the whole loop.
        const CSourceRecord* pRecord = strName.empty() ? nullptr : index.FindByName(strName);
        if (pRecord != nullptr)
            std::printf("  %d  %s  from %s\n", ++n, image.c_str(), pRecord->m_strSource.c_str());
        else
            std::printf("  %d  %s  (added by hand)\n", ++n, image.c_str());
    }
    return 0;
}

int DryRun(const COptions& options, const std::vector<CPhotoTask>& tasks, int nScanFailures)
{
    const std::string strFolder = GetPicturesFolder();
    const CSourceIndex index = LoadIndex(strFolder);
    // keptNames holds the pictures that unchanged photos already have, taskPaths every photo of
    // this run; the sync pass below needs both complete before it judges an entry.
    std::set<std::string> keptNames, taskPaths;
    int nNew = 0, nUnchanged = 0;
    for (const CPhotoTask& task : tasks) {
        taskPaths.insert(task.m_strPath);
        struct stat st;
        // A photo whose status cannot be read gets no record and is therefore counted as one to
        // import.
        const CSourceRecord* pRecord = ::stat(task.m_strPath.c_str(), &st) == 0
                                           ? index.FindUnchanged(task.m_strPath, st, options.m_nWidth,
                                                                 options.m_nHeight, strFolder)
                                           : nullptr;
        if (pRecord != nullptr) {
            std::printf("unchanged: %s\n", task.m_strPath.c_str());
            keptNames.insert(pRecord->m_strName);
            ++nUnchanged;
        } else {
            std::printf("would import: %s\n", task.m_strPath.c_str());
            ++nNew;
        }
    }
    int nDropped = 0;
    if (options.m_bSync) {
        for (const CString& image : CurrentList(*GetSaverSettings())) {
            const std::string strName = PictureNameIn(strFolder, image);
            // The entry's photo was found unchanged, so its picture stays.
            if (!strName.empty() && keptNames.count(strName) != 0)
                continue;
            // What is left is dropped unless its source is among the tasks. With only a.jpg as a
            // task, the picture made from b.jpg is dropped, and so is an entry with no record,
            // such as one added by hand.
            const CSourceRecord* pRecord = strName.empty() ? nullptr : index.FindByName(strName);
            if (pRecord != nullptr && taskPaths.count(pRecord->m_strSource) != 0)
                continue; // its photo is imported again
            std::printf("would drop: %s\n", image.c_str());
            ++nDropped;
        }
    }
    std::printf("pixsav-import: dry run: %d to import, %d unchanged", nNew, nUnchanged);
    if (options.m_bSync)
        std::printf(", %d to drop", nDropped);
    std::printf("; nothing was changed\n");
    // Only failures of the search count here; photos still to import do not make the status
    // nonzero.
    return nScanFailures > 0 ? kExitFailure : 0;
}
