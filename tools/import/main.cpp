// pixsav-import: adds photos to the saver's picture list by their own paths
// (JPEG, HEIC, PNG, WebP, TIFF, GIF, BMP), keeps a folder's entries in step
// with --sync, and brings lists made by earlier versions (which named BMP
// copies) back to the photos. Photos are checked in parallel without any
// lock; the list is read, changed and saved once under the settings store's
// lock; copies are deleted only after that, when no saver holds them.
#include "photo/photodecoder.h"
#include "photo/picturesfolder.h"
#include "platform/registry/registry_store.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "tools/cli/cli.h"
#include "tools/import/copies.h"
#include "tools/import/listplan.h"
#include "tools/import/options.h"
#include "tools/import/picture_list.h"
#include "tools/import/reports.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace {

// Each photo's allow-list and header check, on nJobs threads.
std::vector<CFoundPhoto> CheckPhotos(const std::vector<CPhotoTask>& tasks, int nJobs)
{
    std::vector<CFoundPhoto> found(tasks.size());
    std::atomic<std::size_t> nNext{0};
    auto work = [&] {
        for (std::size_t i; (i = nNext.fetch_add(1)) < tasks.size();) {
            found[i].m_strPath = tasks[i].m_strPath;
            const CPhotoOutcome outcome = CheckPhotoFile(tasks[i].m_strPath);
            found[i].m_bReadable = outcome.m_result == EPhotoResult::Ok;
            found[i].m_strWhy = outcome.m_strError;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < nJobs; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return found;
}

bool Exists(const std::string& strPath)
{
    struct stat st;
    return ::stat(strPath.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

} // namespace

int main(int argc, char** argv)
{
    COptions options;
    bool bExit = false;
    if (int nStatus = ParseOptions(argc, argv, options, bExit); nStatus != 0 || bExit)
        return nStatus;
    if (options.m_bList)
        return ListPictures();
    if (options.m_bSizeGiven)
        std::fputs("pixsav-import: --size is ignored: the saver fits photos to the screen itself\n", stderr);
    if (options.m_bKeep)
        std::fputs("pixsav-import: --keep is ignored: nothing is copied, so nothing is deleted\n", stderr);
    if (options.m_nJobs == 0)
        options.m_nJobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    int nFailures = 0;
    auto report = [&](const std::string& message) {
        std::fprintf(stderr, "pixsav-import: %s\n", message.c_str());
        ++nFailures;
    };
    auto warn = [](const std::string& message) {
        std::fprintf(stderr, "pixsav-import: warning: %s\n", message.c_str());
    };
    const std::vector<CPhotoTask> tasks = ScanPhotos(options.m_paths, options.m_order, report, warn);
    // A folder that could not be read would look empty: its entries would
    // be taken for gone.
    if (options.m_bSync && nFailures > 0) {
        std::fputs("pixsav-import: not every folder could be read; nothing was synchronised and "
                   "the picture list is unchanged\n",
                   stderr);
        return kExitFailure;
    }
    const std::vector<CFoundPhoto> found = CheckPhotos(
        tasks, std::max(1, std::min<int>(options.m_nJobs, static_cast<int>(tasks.size()))));

    const std::string strFolder = GetPicturesFolder();
    CListPlan plan;
    std::vector<std::string> stored;
    {
        // Read, decided and saved under one hold of the lock, so a dialog
        // or another import saving meanwhile loses nothing.
        CRegistryLock lock(HKEY_CURRENT_USER);
        if (!lock.IsLocked()) {
            std::fprintf(stderr, "pixsav-import: %s: cannot lock the settings file (%s)\n",
                         GetRegistryFilePath(HKEY_CURRENT_USER).c_str(), DescribeRegistryError(lock.GetError()));
            return kExitFailure;
        }
        CSaverSettings* pSettings = GetSaverSettings();
        pSettings->Load();
        stored = StoredList(*pSettings);
        const CSourceIndex index = LoadIndex(strFolder);
        CListPlanInput input;
        input.m_stored = stored;
        input.m_found = found;
        if (options.m_bSync)
            for (const std::string& path : options.m_paths)
                input.m_folders.push_back(MakeAbsolutePath(path));
        input.m_strPicturesFolder = strFolder;
        input.m_pIndex = &index;
        input.m_pfnExists = Exists;
        std::map<std::string, bool> showable; // each recorded photo checked once
        input.m_pfnShowable = [&](const std::string& strPath) {
            auto it = showable.find(strPath);
            if (it == showable.end())
                it = showable.emplace(strPath, CheckPhotoFile(strPath).m_result == EPhotoResult::Ok).first;
            return it->second;
        };
        input.m_pfnIsPicture = [&](const std::string& strName) { return IsPictureFile(strFolder, strName); };
        plan = MakeListPlan(input);
        for (const std::string& failure : plan.m_failed)
            report(failure);
        if (options.m_bDryRun)
            return PrintDryRun(plan, options.m_bSync, nFailures);
        // Saved only when something differs, so a run that changes nothing
        // leaves the settings file as it was, byte for byte.
        if (plan.IsChanged(stored)) {
            pSettings->SetImages(CStringArray(plan.m_list.begin(), plan.m_list.end()));
            if (!pSettings->Save()) {
                std::fprintf(stderr, "pixsav-import: %s: cannot save the settings; the picture list is unchanged\n",
                             GetRegistryFilePath(HKEY_CURRENT_USER).c_str());
                return kExitFailure;
            }
            AfterWrite();
        }
    }

    const CCopiesDeleted deleted = DeleteCopies(strFolder, plan.m_doomed);
    nFailures += deleted.m_nFailures;
    PrintSummary(plan, options.m_bSync, nFailures);
    if (deleted.m_nDeleted > 0)
        std::printf("pixsav-import: deleted %s earlier versions made of listed photos\n",
                    CountOf(deleted.m_nDeleted, "copy", "copies").c_str());
    if (deleted.m_bDeferred)
        std::printf("pixsav-import: %s earlier versions made of listed photos stay while a saver runs; a later "
                    "run deletes them\n",
                    CountOf(static_cast<long long>(plan.m_doomed.size()), "copy", "copies").c_str());
    return nFailures > 0 ? kExitFailure : 0;
}
