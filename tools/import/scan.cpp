// The walk: opendir and stat by hand so that every unreadable folder is
// reported by name with its error, and folders are known by device and inode
// to catch links that lead back into their own ancestors.
#include "tools/import/scan.h"

#include "photo/photodecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using CFolderId = std::pair<dev_t, ino_t>;

// A photo met on the walk; m_strDate stays empty unless date order is asked for.
struct CFound {
    std::string m_strPath;
    std::string m_strDate;
};

// Walks one argument's folder tree. Each argument gets its own walker, so a folder named by two
// arguments is walked for both. The callbacks are held by reference and must outlive it.
class CWalker {
public:
    CWalker(const std::function<void(const std::string&)>& pfnError,
            const std::function<void(const std::string&)>& pfnWarn)
        : m_pfnError(pfnError), m_pfnWarn(pfnWarn)
    {
    }

    // Appends the photos below strFolder depth first. st must be the status of strFolder, with
    // links followed, as its device and inode identify the folder.
    void Walk(const std::string& strFolder, const struct stat& st, std::vector<CFound>& found)
    {
        const CFolderId id(st.st_dev, st.st_ino);
        // This test must precede the one on m_seen: an ancestor is in both, and the other order
        // would pass over a loop without the warning.
        if (std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end()) {
            m_pfnWarn(strFolder + ": a symbolic-link loop, not followed");
            return;
        }
        if (!m_seen.insert(id).second)
            return; // reached again through a link: its photos are in already
        DIR* pDir = ::opendir(strFolder.c_str());
        if (pDir == nullptr) {
            m_pfnError(strFolder + ": cannot read the folder: " + std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error; only an errno cleared before each
        // call tells them apart.
        errno = 0;
        while (dirent* pEntry = ::readdir(pDir)) {
            // Skipping names with a leading dot also leaves out "." and "..", which would lead the
            // walk back into itself or its parent.
            if (pEntry->d_name[0] != '.')
                names.emplace_back(pEntry->d_name);
            errno = 0;
        }
        // Names read before the error are kept and still walked. The folder is closed before
        // descending, so a deep tree does not hold a descriptor per level.
        if (errno != 0)
            m_pfnError(strFolder + ": cannot read the folder: " + std::strerror(errno));
        ::closedir(pDir);
        // Plain byte order, with folders and files mixed: "IMG_10.jpg" comes before "IMG_9.jpg".
        std::sort(names.begin(), names.end());
        // Pushed after the early returns above and popped at the end, so the stack holds just the
        // folders being walked.
        m_ancestors.push_back(id);
        for (const std::string& name : names) {
            const std::string strPath = strFolder + "/" + name;
            struct stat entry;
            if (::stat(strPath.c_str(), &entry) != 0) {
                // A dangling link is no photo; a link that cannot be
                // resolved is worth a word, but is no folder left unread.
                if (errno != ENOENT)
                    m_pfnWarn(strPath + ": " + std::strerror(errno) + ", skipped");
                continue;
            }
            if (S_ISDIR(entry.st_mode))
                Walk(strPath, entry, found);
            else if (S_ISREG(entry.st_mode) && HasPhotoExtension(name))
                found.push_back({strPath, std::string()});
        }
        m_ancestors.pop_back();
    }

private:
    const std::function<void(const std::string&)>& m_pfnError;
    const std::function<void(const std::string&)>& m_pfnWarn;
    std::vector<CFolderId> m_ancestors;
    std::set<CFolderId> m_seen;
};

// EXIF date taken, else the file's modification time in the same form.
std::string DateKey(const std::string& strPath)
{
    // The allow-list comes first: a file whose bytes are no photo has no
    // date taken, only its time.
    std::string date = ReadDateTaken(strPath);
    struct stat st;
    if (date.empty() && ::stat(strPath.c_str(), &st) == 0) {
        std::tm tm{};
        char text[32];
        if (::localtime_r(&st.st_mtime, &tm) != nullptr &&
            std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &tm) > 0)
            date = text;
    }
    return date;
}

} // namespace

std::string MakeAbsolutePath(const std::string& strPath)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(strPath, error);
    if (error)
        return strPath;
    // Works on the text alone and resolves no links: "/a/b/../c/" becomes "/a/c". The index looks
    // sources up by exact string, so one photo needs one spelling. The size test keeps "/" itself.
    std::string result = path.lexically_normal().string();
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::vector<CPhotoTask> ScanPhotos(const std::vector<std::string>& args, EPhotoOrder order,
                                   const std::function<void(const std::string&)>& pfnError,
                                   const std::function<void(const std::string&)>& pfnWarn)
{
    std::vector<CPhotoTask> tasks;
    for (const std::string& arg : args) {
        const std::string strPath = MakeAbsolutePath(arg);
        struct stat st;
        if (::stat(strPath.c_str(), &st) != 0) {
            pfnError(arg + ": " + std::strerror(errno));
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // A path named outright is taken without the extension test, which applies only to
            // what a walk finds.
            tasks.push_back({strPath});
            continue;
        }
        std::vector<CFound> found;
        CWalker(pfnError, pfnWarn).Walk(strPath, st, found);
        // Dates are read once per file before sorting, not in the comparison. The sort spans the
        // whole tree under the argument, and being stable it leaves equal dates in walk order.
        if (order == EPhotoOrder::Date) {
            for (CFound& f : found)
                f.m_strDate = DateKey(f.m_strPath);
            std::stable_sort(found.begin(), found.end(),
                             [](const CFound& a, const CFound& b) { return a.m_strDate < b.m_strDate; });
        }
        for (CFound& f : found)
            tasks.push_back({std::move(f.m_strPath)});
    }
    return tasks;
}
