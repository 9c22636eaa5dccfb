// The XDG base-directory lookups for the registry files. The environment is
// read on every call, so a process (or a test) may point it elsewhere.
#include "platform/registry/registry_paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kRelativePath[] = "/pixsav/registry.reg";

bool IsAbsolute(const char* s)
{
    return s != nullptr && s[0] == '/';
}

// A HOME that is unset, empty or relative is passed over for the home folder in the user database,
// so a process started without HOME still gets a folder.
CString HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    struct passwd pw;
    struct passwd* pResult = nullptr;
    char buf[4096];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
    // pw_dir points into buf, so it is copied into the returned string before buf goes out of
    // scope.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &pResult) == 0 && pResult != nullptr && IsAbsolute(pw.pw_dir))
        return pw.pw_dir;
    return CString();
}

} // namespace

CString GetUserRegistryPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(config))
        return CString(config) + kRelativePath;
    CString home = HomeFolder();
    if (home.empty())
        return CString();
    return home + "/.config" + kRelativePath;
}

CString GetMachineRegistryPath()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    CString list = (dirs != nullptr && dirs[0] != '\0') ? dirs : "/etc/xdg";
    CString first;
    size_t start = 0;
    // For "/a:/b", of size 5, start goes 0, 3, 6 and the loop ends. Moving start before the tests
    // lets continue skip an entry without looping on it.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == CString::npos)
            end = list.size();
        CString dir = list.substr(start, end - start);
        start = end + 1;
        if (!IsAbsolute(dir.c_str()))
            continue;
        CString path = dir + kRelativePath;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0)
            return path;
        if (first.empty())
            first = path;
    }
    return first.empty() ? CString("/etc/xdg") + kRelativePath : first;
}
