// pixsav-import: turns photos (JPEG, HEIC, PNG, WebP, TIFF, GIF, BMP) into
// BMP pictures at the screen's size and puts them in the saver's picture
// list. The photos are decoded in parallel without any lock; the list is
// changed once, at the end, under the settings store's lock.
#include "platform/registry/registry_io.h"
#include "platform/registry/registry_store.h"
#include "platform/x11/monitors.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "tools/cli/cli.h"
#include "tools/import/options.h"
#include "tools/import/picture_list.h"
#include "tools/import/reports.h"
#include "tools/import/run.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    COptions options;
    bool bExit = false;
    if (int nStatus = ParseOptions(argc, argv, options, bExit); nStatus != 0 || bExit)
        return nStatus;
    if (options.m_bList)
        return ListPictures();

    if (options.m_nWidth == 0) {
        options.m_nWidth = 1920;
        options.m_nHeight = 1080;
        const char* pszDisplay = std::getenv("DISPLAY");
        int nWidth = 0, nHeight = 0;
        if (pszDisplay != nullptr && *pszDisplay != '\0' && GetLargestMonitorSize(pszDisplay, nWidth, nHeight)) {
            options.m_nWidth = std::min(nWidth, kMaxBoxSide);
            options.m_nHeight = std::min(nHeight, kMaxBoxSide);
        }
    }
    if (options.m_nJobs == 0)
        options.m_nJobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    const std::string strFolder = GetPicturesFolder();
    if (strFolder.empty()) {
        std::fputs("pixsav-import: no home folder: set HOME or XDG_DATA_HOME\n", stderr);
        return kExitFailure;
    }
    // A picture path the saver cannot read back would vanish from the list.
    if (strFolder.size() + 21 > kMaxReadableString) {
        std::fprintf(stderr, "pixsav-import: %s: too long a path for the saver (the pictures folder)\n",
                     strFolder.c_str());
        return kExitFailure;
    }

    int nFailures = 0;
    auto report = [&](const std::string& message) {
        std::fprintf(stderr, "pixsav-import: %s\n", message.c_str());
        ++nFailures;
    };
    auto warn = [](const std::string& message) {
        std::fprintf(stderr, "pixsav-import: warning: %s\n", message.c_str());
    };
    const std::vector<CPhotoTask> tasks = ScanPhotos(options.m_paths, options.m_order, report, warn);
    const int nScanFailures = nFailures;
    if (options.m_bDryRun)
        return DryRun(options, tasks, nScanFailures);
    // A folder that could not be read would look empty: its photos would
    // be dropped and their pictures deleted.
    if (options.m_bSync && nScanFailures > 0) {
        std::fputs("pixsav-import: not every folder could be read; nothing was synchronised and "
                   "the picture list is unchanged\n",
                   stderr);
        return kExitFailure;
    }

    // From here Ctrl-C and a kill end the run with nothing changed.
    CatchStopSignals();

    std::string strError;
    if (!StartPhotoDecoder(argv[0], strError)) {
        std::fprintf(stderr, "pixsav-import: cannot start the picture decoder: %s\n", strError.c_str());
        return kExitFailure;
    }
    if (LONG lError = MakeFolders(strFolder, 0700); lError != ERROR_SUCCESS) {
        std::fprintf(stderr, "pixsav-import: %s: cannot make the pictures folder (%s)\n", strFolder.c_str(),
                     DescribeRegistryError(lError));
        return kExitFailure;
    }

    const CSourceIndex before = LoadIndex(strFolder);
    CWrittenFiles files;
    CImportJob job;
    job.m_nBoxWidth = options.m_nWidth;
    job.m_nBoxHeight = options.m_nHeight;
    job.m_strFolder = strFolder;
    job.m_pIndex = &before;
    job.m_pFiles = &files;
    CImportRun run(tasks, job);
    CImportProgress progress(::isatty(2) != 0, static_cast<int>(tasks.size()));
    const int nJobs = std::max(1, std::min<int>(options.m_nJobs, static_cast<int>(tasks.size())));
    run.Run(nJobs, progress, report);
    progress.Clear();

    int nImported = 0, nUnchanged = 0;
    bool bDiskFull = false;
    for (const CImportResult& result : run.GetResults()) {
        nImported += result.m_state == EImportState::Imported ? 1 : 0;
        nUnchanged += result.m_state == EImportState::Unchanged ? 1 : 0;
        bDiskFull = bDiskFull || result.m_state == EImportState::DiskFull;
    }
    if (bDiskFull) {
        files.RemoveAllAndClose();
        std::fputs("pixsav-import: the disk is full: nothing was imported and the picture list "
                   "is unchanged\n",
                   stderr);
        return kExitFailure;
    }

    // From here the run only takes the lock, changes the list and saves it
    // once; a signal no longer stops it halfway.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    CRegistryLock lock(HKEY_CURRENT_USER);
    if (GetStopSignal() != 0) {
        files.RemoveAllAndClose();
        std::fputs("pixsav-import: interrupted; the picture list is unchanged\n", stderr);
        return 128 + GetStopSignal();
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    if (!lock.IsLocked()) {
        std::fprintf(stderr, "pixsav-import: %s: cannot lock the settings file (%s)\n",
                     GetRegistryFilePath(HKEY_CURRENT_USER).c_str(), DescribeRegistryError(lock.GetError()));
        files.RemoveAllAndClose();
        return kExitFailure;
    }
    // First use in this run: the settings are loaded here, under the lock.
    CSaverSettings* pSettings = GetSaverSettings();
    const CStringArray current = CurrentList(*pSettings);
    CStringArray images = options.m_bSync ? CStringArray() : current;
    // Read once: parsed here, compared below so an unchanged index is not rewritten.
    const std::string strIndexPath = strFolder + "/" + CSourceIndex::kFileName;
    const std::string strIndexText = ReadWholeFile(strIndexPath);
    CSourceIndex index;
    index.Parse(strIndexText);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const CImportResult& result = run.GetResults()[i];
        if (result.m_state != EImportState::Imported && result.m_state != EImportState::Unchanged)
            continue;
        images.push_back(strFolder + "/" + result.m_strName);
        if (result.m_bStamped)
            index.Put({result.m_strName, options.m_nWidth, options.m_nHeight, result.m_stamp, tasks[i].m_strPath});
    }

    // Saved only when something differs, so a run that changes nothing
    // leaves the settings file as it was, byte for byte.
    bool bStoredAsLoaded = true;
    std::vector<CImageEntry> entries = pSettings->ReadImageEntries();
    for (const CImageEntry& entry : entries)
        bStoredAsLoaded = bStoredAsLoaded && entry.m_check == EImageCheck::Kept;
    const DWORD nStoredCount = RegReadDword(HKEY_CURRENT_USER, pSettings->GetKeyPath(), "NumImages");
    bStoredAsLoaded = bStoredAsLoaded && nStoredCount == current.size();
    if (images != current || !bStoredAsLoaded) {
        pSettings->SetImages(images);
        if (!pSettings->Save()) {
            std::fprintf(stderr, "pixsav-import: %s: cannot save the settings; the picture list is unchanged\n",
                         GetRegistryFilePath(HKEY_CURRENT_USER).c_str());
            return kExitFailure;
        }
    }
    std::set<std::string> listed;
    for (const CString& image : images)
        if (std::string name = PictureNameIn(strFolder, image); !name.empty())
            listed.insert(name);
    index.Retain(listed);
    if (const std::string text = index.Format(); text != strIndexText) {
        if (LONG lError = ReplaceFileAtomically(strIndexPath, text, 0600); lError != ERROR_SUCCESS) {
            std::fprintf(stderr, "pixsav-import: %s: cannot write (%s)\n", strIndexPath.c_str(),
                         DescribeRegistryError(lError));
            ++nFailures;
        }
    }
    int nDropped = 0;
    if (options.m_bSync) {
        for (const CString& image : current)
            nDropped += std::find(images.begin(), images.end(), image) == images.end() ? 1 : 0;
        if (!options.m_bKeep)
            nFailures += RemoveUnlisted(strFolder, listed);
    }

    std::printf("pixsav-import: %d imported, %d unchanged, %d failed", nImported, nUnchanged, nFailures);
    if (options.m_bSync)
        std::printf(", %d dropped", nDropped);
    std::printf("; the list has %s\n", CountOf(static_cast<long long>(images.size()), "picture", "pictures").c_str());
    return nFailures > 0 ? kExitFailure : 0;
}
