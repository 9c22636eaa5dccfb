// pixsav-import: turns photos (JPEG, HEIC, PNG, WebP, TIFF, GIF, BMP) into
// BMP pictures at the screen's size and puts them in the saver's picture
// list. The photos are decoded in parallel without any lock; the list is
// changed once, at the end, under the settings store's lock.
#include "platform/registry/registry_io.h"
#include "platform/registry/registry_store.h"
#include "platform/x11/monitors.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "tools/import/import.h"
#include "tools/import/progress.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxBoxSide = 16384;

const char kUsage[] =
    "Usage: pixsav-import [OPTIONS] PATH...\n"
    "       pixsav-import --sync [OPTIONS] FOLDER...\n"
    "       pixsav-import --list\n"
    "\n"
    "Turns photos (JPEG, HEIC/HEIF/AVIF, PNG, WebP, TIFF, GIF, BMP) into BMP pictures\n"
    "that fit the screen and adds them to the Pixwell Screen Saver's picture list.\n"
    "Folders are searched recursively for photos by their extension; hidden files\n"
    "and folders are skipped.\n"
    "\n"
    "Options:\n"
    "  --size WxH       fit the pictures within W x H pixels (never enlarged);\n"
    "                   default: the largest monitor of $DISPLAY, else 1920x1080\n"
    "  --order name|date  each folder's photos by file name (default) or by the\n"
    "                   date taken (EXIF, else the file's time)\n"
    "  --jobs N         photos decoded at once (default: the number of processors)\n"
    "  --sync           make the list exactly the photos of the FOLDERs: new photos\n"
    "                   added, removed ones dropped with their pictures, unchanged\n"
    "                   ones not decoded again\n"
    "  --keep           with --sync, keep pictures no list entry names any more\n"
    "  --dry-run, -n    say what would change, change nothing\n"
    "  --list           show each picture of the list with the photo it came from\n"
    "  --help           print this help\n"
    "\n"
    "Pictures: $XDG_DATA_HOME/pixsav/pictures (~/.local/share when unset).\n"
    "Exit status: 0 when every photo was brought in, 1 when any failed, 2 for a\n"
    "usage error.\n";

struct COptions {
    int m_nWidth = 0;
    int m_nHeight = 0;
    EPhotoOrder m_order = EPhotoOrder::Name;
    int m_nJobs = 0;
    bool m_bSync = false;
    bool m_bKeep = false;
    bool m_bList = false;
    bool m_bDryRun = false;
    std::vector<std::string> m_paths;
};

std::atomic<int> g_nSignal{0};

extern "C" void OnSignal(int nSignal)
{
    g_nSignal.store(nSignal);
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "pixsav-import: %s\nTry 'pixsav-import --help'.\n", message.c_str());
    return kExitUsage;
}

bool ParseSize(const char* text, int& nWidth, int& nHeight)
{
    char* end = nullptr;
    errno = 0;
    long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X'))
        return false;
    const char* p = end + 1;
    long h = std::strtol(p, &end, 10);
    if (end == p || *end != '\0' || errno != 0 || w < 1 || h < 1 || w > kMaxBoxSide ||
        h > kMaxBoxSide)
        return false;
    nWidth = static_cast<int>(w);
    nHeight = static_cast<int>(h);
    return true;
}

// 0 when parsed; otherwise the exit status (help printed or a usage error).
int ParseOptions(int argc, char** argv, COptions& options, bool& bExit)
{
    bExit = false;
    bool bOptionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (bOptionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            options.m_paths.push_back(arg);
            continue;
        }
        // --name=value is the same as --name value.
        std::string value;
        bool bHasValue = false;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            bHasValue = true;
        }
        auto takeValue = [&](std::string& out) {
            if (bHasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--") {
            bOptionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            bExit = true;
            return 0;
        } else if (arg == "--size") {
            std::string text;
            if (!takeValue(text) || !ParseSize(text.c_str(), options.m_nWidth, options.m_nHeight))
                return UsageError("--size needs WxH, two whole numbers from 1 to " +
                                  std::to_string(kMaxBoxSide));
        } else if (arg == "--order") {
            std::string text;
            if (!takeValue(text) || (text != "name" && text != "date"))
                return UsageError("--order is either name or date");
            options.m_order = text == "date" ? EPhotoOrder::Date : EPhotoOrder::Name;
        } else if (arg == "--jobs" || arg == "-j") {
            std::string text;
            char* end = nullptr;
            long n = 0;
            if (takeValue(text) && !text.empty())
                n = std::strtol(text.c_str(), &end, 10);
            if (end == nullptr || *end != '\0' || n < 1 || n > 1024)
                return UsageError("--jobs needs a whole number from 1 to 1024");
            options.m_nJobs = static_cast<int>(n);
        } else if (arg == "--sync" && !bHasValue) {
            options.m_bSync = true;
        } else if (arg == "--keep" && !bHasValue) {
            options.m_bKeep = true;
        } else if (arg == "--list" && !bHasValue) {
            options.m_bList = true;
        } else if ((arg == "--dry-run" && !bHasValue) || arg == "-n") {
            options.m_bDryRun = true;
        } else {
            return UsageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (options.m_bList) {
        if (!options.m_paths.empty() || options.m_bSync || options.m_bDryRun || options.m_bKeep)
            return UsageError("--list takes no paths and no other action");
        return 0;
    }
    if (options.m_bKeep && !options.m_bSync)
        return UsageError("--keep goes with --sync");
    if (options.m_paths.empty())
        return UsageError(options.m_bSync ? "--sync needs at least one FOLDER"
                                          : "no photo or folder given");
    if (options.m_bSync) {
        for (const std::string& path : options.m_paths) {
            struct stat st;
            if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return UsageError("--sync takes folders: " + path + " is not one");
        }
    }
    return 0;
}

std::string ReadWholeFile(const std::string& strPath)
{
    std::string text;
    int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 ||
           (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

CSourceIndex LoadIndex(const std::string& strFolder)
{
    CSourceIndex index;
    index.Parse(ReadWholeFile(strFolder + "/" + CSourceIndex::kFileName));
    return index;
}

// The picture file a list entry names when it lies in the pictures folder.
std::string PictureNameIn(const std::string& strFolder, const std::string& strEntry)
{
    if (strEntry.size() > strFolder.size() + 1 && strEntry.compare(0, strFolder.size(), strFolder) == 0 &&
        strEntry[strFolder.size()] == '/' && strEntry.find('/', strFolder.size() + 1) == std::string::npos)
        return strEntry.substr(strFolder.size() + 1);
    return std::string();
}

// The names pixsav-import gives its pictures: sixteen hex digits and .bmp.
bool IsImportedName(const std::string& strName)
{
    if (strName.size() != 20 || strName.compare(16, 4, ".bmp") != 0)
        return false;
    return std::all_of(strName.begin(), strName.begin() + 16,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

CStringArray CurrentList(CSaverSettings& settings)
{
    CStringArray images;
    std::unique_ptr<CImageIterator> pIterator(settings.CreateImageIterator());
    for (pIterator->First(); !pIterator->IsDone(); pIterator->Next())
        images.push_back(pIterator->CurrentItem());
    return images;
}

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
        const CSourceRecord* pRecord = strName.empty() ? nullptr : index.FindByName(strName);
        if (pRecord != nullptr)
            std::printf("  %d  %s  from %s\n", ++n, image.c_str(), pRecord->m_strSource.c_str());
        else
            std::printf("  %d  %s  (added by hand)\n", ++n, image.c_str());
    }
    return 0;
}

// What would change, from the file status alone: nothing is read or written.
int DryRun(const COptions& options, const std::vector<CPhotoTask>& tasks, int nScanFailures)
{
    const std::string strFolder = GetPicturesFolder();
    const CSourceIndex index = LoadIndex(strFolder);
    std::set<std::string> keptNames, taskPaths;
    int nNew = 0, nUnchanged = 0;
    for (const CPhotoTask& task : tasks) {
        taskPaths.insert(task.m_strPath);
        struct stat st;
        const CSourceRecord* pRecord = index.Find(task.m_strPath, options.m_nWidth, options.m_nHeight);
        if (pRecord != nullptr && ::stat(task.m_strPath.c_str(), &st) == 0 &&
            MakeStamp(st) == pRecord->m_stamp &&
            ::access((strFolder + "/" + pRecord->m_strName).c_str(), F_OK) == 0) {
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
            if (!strName.empty() && keptNames.count(strName) != 0)
                continue;
            const CSourceRecord* pRecord = strName.empty() ? nullptr : index.FindByName(strName);
            if (pRecord != nullptr && taskPaths.count(pRecord->m_strSource) != 0)
                continue;  // its photo is imported again
            std::printf("would drop: %s\n", image.c_str());
            ++nDropped;
        }
    }
    std::printf("pixsav-import: dry run: %d to import, %d unchanged", nNew, nUnchanged);
    if (options.m_bSync)
        std::printf(", %d to drop", nDropped);
    std::printf("; nothing was changed\n");
    return nScanFailures > 0 ? kExitFailure : 0;
}

// The worker threads and what they report, drained by the main thread.
class CImportRun {
public:
    CImportRun(const std::vector<CPhotoTask>& tasks, const CImportJob& job)
        : m_tasks(tasks), m_job(job), m_results(tasks.size())
    {
        m_job.m_pStop = &m_bStop;
    }

    // Runs every task on nJobs threads, showing progress; returns FALSE when
    // a signal stopped it (the caller exits at once).
    bool Run(int nJobs, CImportProgress& progress,
             const std::function<void(const std::string&)>& pfnMessage)
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < nJobs; ++i)
            threads.emplace_back([this] { Work(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_nDone < static_cast<int>(m_tasks.size())) {
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
            if (g_nSignal.load() != 0) {
                // Stop at once: nothing more is written, nothing this run
                // wrote is left, and the list was never touched.
                m_bStop.store(true);
                m_job.m_pFiles->RemoveAllAndClose();
                progress.Clear();
                std::fputs("pixsav-import: interrupted; the picture list is unchanged\n", stderr);
                std::fflush(stderr);
                ::_exit(128 + g_nSignal.load());
            }
            FlushMessages(progress, pfnMessage);
            const int nCurrent = m_nLastStarted.load();
            progress.Update(m_nDone, nCurrent >= 0 ? m_tasks[static_cast<std::size_t>(nCurrent)].m_strPath
                                                   : std::string());
        }
        FlushMessages(progress, pfnMessage);
        lock.unlock();
        for (std::thread& thread : threads)
            thread.join();
        return true;
    }

    const std::vector<CImportResult>& GetResults() const { return m_results; }

private:
    void Work()
    {
        for (;;) {
            const int i = m_nNext.fetch_add(1);
            if (i >= static_cast<int>(m_tasks.size()))
                break;
            CImportResult result;
            if (m_bStop.load()) {
                result.m_state = EImportState::Stopped;
            } else {
                m_nLastStarted.store(i);
                result = ImportPhoto(m_tasks[static_cast<std::size_t>(i)], m_job);
            }
            // A full disk stops the others: the run cannot end well.
            if (result.m_state == EImportState::DiskFull)
                m_bStop.store(true);
            std::lock_guard<std::mutex> guard(m_mutex);
            if (result.m_state == EImportState::Failed || result.m_state == EImportState::DiskFull)
                m_messages.push_back(m_tasks[static_cast<std::size_t>(i)].m_strPath + ": " +
                                     result.m_strError);
            m_results[static_cast<std::size_t>(i)] = std::move(result);
            ++m_nDone;
            m_changed.notify_one();
        }
        EndPhotoDecoderThread();
    }

    void FlushMessages(CImportProgress& progress,
                       const std::function<void(const std::string&)>& pfnMessage)
    {
        if (m_messages.empty())
            return;
        progress.Clear();
        for (const std::string& message : m_messages)
            pfnMessage(message);
        m_messages.clear();
    }

    const std::vector<CPhotoTask>& m_tasks;
    CImportJob m_job;
    std::vector<CImportResult> m_results;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nNext{0};
    std::atomic<int> m_nLastStarted{-1};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nDone = 0;
    std::deque<std::string> m_messages;
};

// Deletes the imported pictures no entry names; TRUE when all went.
int RemoveUnlisted(const std::string& strFolder, const std::set<std::string>& listed)
{
    int nFailures = 0;
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr)
        return 0;
    std::vector<std::string> doomed;
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string name = pEntry->d_name;
        if (IsImportedName(name) && listed.count(name) == 0)
            doomed.push_back(name);
    }
    ::closedir(pDir);
    for (const std::string& name : doomed) {
        const std::string strPath = strFolder + "/" + name;
        if (::unlink(strPath.c_str()) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "pixsav-import: cannot delete %s: %s\n", strPath.c_str(),
                         std::strerror(errno));
            ++nFailures;
        }
    }
    return nFailures;
}

const char* DescribeRegistryError(LONG lError)
{
    switch (lError) {
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_DISK_FULL:
        return "disk full";
    case ERROR_PATH_NOT_FOUND:
        return "no home folder or no such folder";
    default:
        return "write error";
    }
}

}  // namespace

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
        if (pszDisplay != nullptr && *pszDisplay != '\0' &&
            GetLargestMonitorSize(pszDisplay, nWidth, nHeight)) {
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
        std::fprintf(stderr, "pixsav-import: the pictures folder %s is too long a path for the saver\n",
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
                   "the picture list is unchanged\n", stderr);
        return kExitFailure;
    }

    // From here Ctrl-C and a kill end the run with nothing changed; the
    // handler only sets a flag, without SA_RESTART so a blocked read returns.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    std::string strError;
    if (!StartPhotoDecoder(argv[0], strError)) {
        std::fprintf(stderr, "pixsav-import: cannot start the picture decoder: %s\n", strError.c_str());
        return kExitFailure;
    }
    if (LONG lError = MakeFolders(strFolder, 0700); lError != ERROR_SUCCESS) {
        std::fprintf(stderr, "pixsav-import: cannot make the pictures folder %s: %s\n",
                     strFolder.c_str(), DescribeRegistryError(lError));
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
                   "is unchanged\n", stderr);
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
    if (g_nSignal.load() != 0) {
        files.RemoveAllAndClose();
        std::fputs("pixsav-import: interrupted; the picture list is unchanged\n", stderr);
        return 128 + g_nSignal.load();
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    if (!lock.IsLocked()) {
        std::fprintf(stderr, "pixsav-import: cannot lock the settings file %s: %s\n",
                     GetRegistryFilePath(HKEY_CURRENT_USER).c_str(),
                     DescribeRegistryError(lock.GetError()));
        files.RemoveAllAndClose();
        return kExitFailure;
    }
    CSaverSettings* pSettings = GetSaverSettings();
    pSettings->Load();
    const CStringArray current = CurrentList(*pSettings);
    CStringArray images = options.m_bSync ? CStringArray() : current;
    CSourceIndex index = LoadIndex(strFolder);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const CImportResult& result = run.GetResults()[i];
        if (result.m_state != EImportState::Imported && result.m_state != EImportState::Unchanged)
            continue;
        images.push_back(strFolder + "/" + result.m_strName);
        if (result.m_bStamped)
            index.Put({result.m_strName, options.m_nWidth, options.m_nHeight, result.m_stamp,
                       tasks[i].m_strPath});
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
            std::fprintf(stderr, "pixsav-import: could not save the settings to %s; the picture "
                                 "list is unchanged\n",
                         GetRegistryFilePath(HKEY_CURRENT_USER).c_str());
            return kExitFailure;
        }
    }
    std::set<std::string> listed;
    for (const CString& image : images)
        if (std::string name = PictureNameIn(strFolder, image); !name.empty())
            listed.insert(name);
    index.Retain(listed);
    const std::string strIndexPath = strFolder + "/" + CSourceIndex::kFileName;
    if (const std::string text = index.Format(); text != ReadWholeFile(strIndexPath)) {
        if (LONG lError = ReplaceFileAtomically(strIndexPath, text, 0600); lError != ERROR_SUCCESS) {
            std::fprintf(stderr, "pixsav-import: cannot write %s: %s\n", strIndexPath.c_str(),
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

    std::printf("pixsav-import: %d imported, %d unchanged, %d failed", nImported, nUnchanged,
                nFailures);
    if (options.m_bSync)
        std::printf(", %d dropped", nDropped);
    std::printf("; the list has %zu pictures\n", images.size());
    return nFailures > 0 ? kExitFailure : 0;
}
