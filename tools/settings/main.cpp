// pixsav-settings: shows and changes the saver's settings from the command
// line, through the same settings object and checks as the configuration
// dialog. Each change holds the store's lock from its load to its save.
#include "image/image.h"
#include "platform/files/file.h"
#include "platform/registry/registry_store.h"
#include "settings/file_path.h"
#include "settings/registry_access.h"
#include "settings/settings.h"
#include "show/slidepicture.h"
#include "tools/cli/cli.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Matches the first argument against the command names and runs one handler, whose return value
// becomes the exit code. Show only reads the settings and prints them. The commands that write
// pass a lambda to Change, which locks the store, gets the settings object, runs the lambda and
// saves only if it returned 0. Whatever can be checked without the store is checked before Change,
// so the lock is not held while picture files are read. The help, show and set all work from
// kSettingTable.
constexpr int kExitFailure = 1;

// The help is in two parts because PrintUsage puts the "set" lines from the table between them.
const char kUsageHead[] = "Usage: pixsav-settings COMMAND [ARGUMENTS]\n"
                          "\n"
                          "Shows and changes the Pixwell Screen Saver settings.\n"
                          "\n"
                          "Commands:\n"
                          "  show                     print every setting and the picture list as the\n"
                          "                           saver loads it, with dropped entries and why\n"
                          "  add-image PATH...        append pictures: BMP files the saver can read, and\n"
                          "                           photos (JPEG, PNG, WebP, HEIC/AVIF, TIFF, GIF),\n"
                          "                           listed as they are and decoded by the show\n"
                          "  remove-image INDEX       remove picture INDEX (1 = first, as 'show' numbers them)\n"
                          "  clear-images             empty the picture list\n";

const char kUsageTail[] = "  --help                   print this help\n"
                          "  --version                print the version\n"
                          "\n"
                          "Paths are stored as absolute paths. Any change saves the picture list as the\n"
                          "saver loads it, so dropped entries leave the store.\n"
                          "Settings file: $XDG_CONFIG_HOME/pixsav/registry.reg (~/.config when unset).\n";

// The help, with a "set" line for every row of the settings table.
void PrintUsage()
{
    std::fputs(kUsageHead, stdout);
    for (const CSettingInfo& info : kSettingTable) {
        const char* pszArgument = info.m_kind == ESettingKind::Number   ? "N"
                                  : info.m_kind == ESettingKind::Switch ? "on|off"
                                                                        : "PATH";
        // Built as one string first so that "%-24s" pads the whole command and the help texts line
        // up; a longer command is not cut, it only pushes its text to the right.
        const std::string strCommand = std::string("set ") + info.m_pszCommand + " " + pszArgument;
        std::printf("  %-24s %s", strCommand.c_str(), info.m_pszHelp);
        if (info.m_kind == ESettingKind::Number)
            std::printf(", %d to %d", info.m_nMin, info.m_nMax);
        std::fputc('\n', stdout);
    }
    std::fputs(kUsageTail, stdout);
}

int UsageError(const std::string& message)
{
    return ReportUsageError("pixsav-settings", message);
}

// Returns the exit code so that callers can write "return Failure(...)". Inside a lambda given to
// Change, that nonzero result also stops the save.
int Failure(const CString& message)
{
    std::fprintf(stderr, "pixsav-settings: %s\n", message.c_str());
    return kExitFailure;
}

// A whole number in [nMin, nMax], nothing else.
bool ParseNumber(const char* text, long nMin, long nMax, long& result)
{
    // strtol would take an empty text for 0 with no error, which passes wherever the range
    // includes 0. The text itself must not be null.
    if (*text == '\0')
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not reset it on success.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // "5x" leaves end at the x and "x" leaves it at the start, so both are refused. result is
    // untouched on any failure.
    if (errno != 0 || *end != '\0' || v < nMin || v > nMax)
        return false;
    result = v;
    return true;
}

// Only the exact lower-case words count: "On" and "1" are refused, and result then keeps its old
// value.
bool ParseSwitch(const char* text, BOOL& result)
{
    if (std::strcmp(text, "on") == 0)
        result = TRUE;
    else if (std::strcmp(text, "off") == 0)
        result = FALSE;
    else
        return false;
    return true;
}

// The path made absolute against the current folder, "." and ".." folded.
// Empty, with the reason in strError, when it cannot be stored.
CString MakeStorablePath(const char* text, CString& strError)
{
    std::error_code error;
    // With the error_code argument, a failure comes back in error instead of as an exception.
    std::filesystem::path path = std::filesystem::absolute(text, error);
    if (error) {
        strError = CString(text) + ": cannot make the path absolute";
        return CString();
    }
    // Works on the text alone, so the file need not exist and links are not followed: from
    // /home/u, "../pics/./a.bmp" becomes "/home/pics/a.bmp".
    CString result = path.lexically_normal().string();
    // A longer path would read back empty and vanish from the list.
    if (result.size() > kMaxReadableString) {
        strError = CString(text) + ": the path is longer than " + std::to_string(kMaxReadableString) +
                   " bytes, more than the saver can read";
        return CString();
    }
    return result;
}

CString DescribeSwitch(BOOL bValue)
{
    // BOOL is a number, and the store may hold one that is neither 0 nor 1. It counts as on, and
    // the number is shown too: 2 gives "on (2)".
    if (bValue == FALSE)
        return "off";
    if (bValue == TRUE)
        return "on";
    return "on (" + std::to_string(bValue) + ")";
}

// "speed, transitions, sound, music and midi": every name set knows.
CString DescribeCommandNames()
{
    CString strNames;
    for (int i = 0; i < kSettingCount; ++i) {
        // The separator goes before each name but the first. With five names, i = 1 to 3 put a
        // comma and i = 4, the last, puts "and".
        if (i > 0)
            strNames += i + 1 == kSettingCount ? " and " : ", ";
        strNames += kSettingTable[i].m_pszCommand;
    }
    return strNames;
}

int Show()
{
    CSaverSettings* pSettings = GetSaverSettings();
    std::printf("Settings file: %s\n", GetRegistryFilePath(HKEY_CURRENT_USER).c_str());
    for (const CSettingInfo& info : kSettingTable) {
        CString strValue;
        if (info.m_kind == ESettingKind::Number) {
            strValue = std::to_string(pSettings->GetValue(info.m_setting));
        } else if (info.m_kind == ESettingKind::Switch) {
            strValue = DescribeSwitch(pSettings->GetValue(info.m_setting));
        } else {
            CString midi = pSettings->GetMidiFileName();
            strValue = midi.empty() ? "(none)" : midi;
        }
        std::printf("%s: %s\n", info.m_pszLabel, strValue.c_str());
    }

    // The entries as stored, numbered as the loaded list numbers them.
    std::vector<CImageEntry> entries = pSettings->ReadImageEntries();
    int nShown = 0;
    // Counted in a pass of its own, because the summary line comes before the list.
    for (const CImageEntry& entry : entries)
        nShown += entry.m_check == EImageCheck::Kept ? 1 : 0;
    LONG nCount = static_cast<LONG>(RegReadDword(HKEY_CURRENT_USER, pSettings->GetKeyPath(), "NumImages"));
    long long nStored = static_cast<long long>(entries.size());
    // The numbers that "NumImages" promises but that have no entry: a count of 5 with 3 entries
    // gives 2 missing. A count below 1 promises nothing, so nothing is missing.
    long long nMissing = nCount < 1 ? 0 : static_cast<long long>(nCount) - nStored;
    std::printf("Pictures: %d shown, %d dropped, %s missing (\"NumImages\" = %ld)\n", nShown,
                static_cast<int>(entries.size()) - nShown,
                CountOf(nMissing, "numbered value", "numbered values").c_str(), static_cast<long>(nCount));
    // Used again, now as the running number of the kept entries. Dropped ones get a dash and do
    // not use up a number, so if the second of three entries is dropped, the third is listed as 2,
    // and that is the number for remove-image.
    nShown = 0;
    for (const CImageEntry& entry : entries) {
        if (entry.m_check == EImageCheck::Kept)
            std::printf("  %d  %s\n", ++nShown, entry.m_strPath.c_str());
        else
            std::printf("  -  %s  (Image%d dropped: %s)\n", entry.m_strPath.empty() ? "\"\"" : entry.m_strPath.c_str(),
                        entry.m_nNumber, DescribeImageCheck(entry.m_check));
    }
    return 0;
}

// Loads, changes and saves under the store's lock, so no other writer
// (another command, a dialog's OK) slips in between.
int Change(const std::function<int(CSaverSettings&)>& change)
{
    // Taken before the settings object is fetched and held by a local until the function returns,
    // so it covers the load, the change and the save. Moving it below GetSaverSettings would let
    // another writer's save be overwritten with older values.
    CRegistryLock lock(HKEY_CURRENT_USER);
    CString path = GetRegistryFilePath(HKEY_CURRENT_USER);
    if (!lock.IsLocked())
        return Failure(path + ": cannot lock the settings file (" + DescribeRegistryError(lock.GetError()) + ")");
    CSaverSettings* pSettings = GetSaverSettings();
    int nResult = change(*pSettings);
    // The lambda has already reported its reason; returning here leaves the stored settings as
    // they were.
    if (nResult != 0)
        return nResult;
    if (!pSettings->Save())
        return Failure(path + ": the change was not saved");
    return 0;
}

// Every acceptable name is added; each refused one is reported, with the way
// to bring a photo in when the saver cannot show the file itself.
int AddImages(int argc, char** argv)
{
    if (argc < 1)
        return UsageError("add-image needs at least one PATH");
    CStringArray paths;
    int nRefused = 0;
    // Reports and counts, but does not stop: the loop goes on with the next path.
    auto refuse = [&](const CString& message) {
        std::fprintf(stderr, "pixsav-settings: %s\n", message.c_str());
        ++nRefused;
    };
    for (int i = 0; i < argc; ++i) {
        // Messages quote the argument as typed; the checks and the store use the absolute path.
        const CString arg = argv[i];
        CString strError;
        CString path = MakeStorablePath(argv[i], strError);
        if (path.empty()) {
            refuse(strError);
            continue;
        }
        if (!HasPictureExtension(path)) {
            refuse(arg + ": neither a BMP file nor a photo the saver shows (This version only supports the BMP "
                         "file format.)");
            continue;
        }
        struct stat st;
        // stat follows links, so a link to a picture is judged by the file it points to.
        if (::stat(path.c_str(), &st) != 0) {
            refuse(arg + ": " + (errno == ENOENT ? "no such file" : std::strerror(errno)));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            refuse(arg + ": is a folder, not a picture");
            continue;
        }
        // Anything else than a file (a pipe, a device) would block or never end.
        if (!S_ISREG(st.st_mode)) {
            refuse(arg + ": not a regular file");
            continue;
        }
        // A photo is listed unread, as a bitmap the dialog adds; the show
        // decodes it. A bitmap the saver cannot read (an unknown header, a
        // damaged file) would show as the blank default picture.
        if (!HasBmpExtension(path)) {
            paths.push_back(path);
            continue;
        }
        CImage image;
        // The picture is loaded only to prove that it can be read within the pixel limit; the list
        // gets just its path.
        BOOL bRead = image.Load(path.c_str(), kSlideMaxPixels);
        // Only an unsupported format gets a second try with the extended reader. Other errors are
        // final, and if the file cannot be opened again, bRead stays false and the path is
        // refused.
        if (!bRead && image.GetReadError() == CImage::EReadError::Unsupported) {
            CFile file;
            if (file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
                bRead = image.ReadExtended(file, kSlideMaxPixels);
                file.Close();
            }
        }
        if (!bRead) {
            if (image.GetReadError() == CImage::EReadError::TooLarge)
                refuse(arg + ": too large for a slide (at most " + std::to_string(kSlideMaxPixels) + " pixels)");
            else
                refuse(arg + ": a BMP file the saver cannot read (an unknown header, or a damaged file)");
            continue;
        }
        paths.push_back(path);
    }
    int nResult = 0;
    // With nothing to add, the store is neither locked nor saved.
    if (!paths.empty()) {
        // One Change for all paths, so they are added under a single lock and written by a single
        // save.
        nResult = Change([&](CSaverSettings& settings) {
            for (const CString& path : paths)
                settings.AddImage(path);
            return 0;
        });
    }
    // A failed change decides the exit code first. Otherwise one refused path is enough for 1,
    // even though the good ones were saved: of three paths with one missing, two are added and the
    // code is 1.
    return nResult != 0 ? nResult : nRefused > 0 ? kExitFailure : 0;
}

int RemoveImage(int argc, char** argv)
{
    long nIndex;
    // The count is tested first, so argv[0] is read only when it exists; nIndex has a value only
    // once ParseNumber succeeds.
    if (argc != 1 || !ParseNumber(argv[0], 1, INT_MAX, nIndex))
        return UsageError("remove-image needs one INDEX, a whole number from 1");
    return Change([&](CSaverSettings& settings) {
        // The index can be checked only against the list as loaded under the lock, hence in here.
        // The paths are copied out first because the list is emptied and filled again below.
        CStringArray images;
        std::unique_ptr<CImageIterator> pIterator(settings.CreateImageIterator());
        for (pIterator->First(); !pIterator->IsDone(); pIterator->Next())
            images.push_back(pIterator->CurrentItem());
        if (static_cast<size_t>(nIndex) > images.size())
            return Failure("no picture " + std::to_string(nIndex) + ": the list has " +
                           CountOf(static_cast<long long>(images.size()), "picture", "pictures"));
        // INDEX counts from 1 and the array from 0: INDEX 3 erases begin() + 2. The test above
        // keeps this inside the array.
        images.erase(images.begin() + (nIndex - 1));
        settings.RemoveAllImages();
        // Adding in the old order keeps the remaining pictures in their sequence; those after the
        // removed one move up by one number.
        for (const CString& path : images)
            settings.AddImage(path);
        return 0;
    });
}

int Set(int argc, char** argv)
{
    if (argc != 2)
        return UsageError("set needs a NAME and a VALUE");
    const char* name = argv[0];
    const char* value = argv[1];
    const CSettingInfo* pInfo = FindSettingByCommand(name);
    if (pInfo == nullptr)
        return UsageError("set knows " + DescribeCommandNames() + ", not '" + name + "'");
    const ESetting setting = pInfo->m_setting;
    if (pInfo->m_kind == ESettingKind::Number) {
        long nValue;
        if (!ParseNumber(value, pInfo->m_nMin, pInfo->m_nMax, nValue))
            return UsageError(CString(pInfo->m_pszCommand) + " must be a whole number from " +
                              std::to_string(pInfo->m_nMin) + " to " + std::to_string(pInfo->m_nMax));
        // Capturing locals by reference is fine here, as Change runs the lambda before it returns.
        return Change([&](CSaverSettings& settings) {
            settings.SetValue(setting, static_cast<int>(nValue));
            return 0;
        });
    }
    if (pInfo->m_kind == ESettingKind::Path) {
        CString path, strError;
        // An empty VALUE skips MakeStorablePath and leaves path empty, which is passed on as an
        // empty MIDI name; Show prints that as "(none)". For any other value, an empty result
        // means failure.
        if (*value != '\0' && (path = MakeStorablePath(value, strError)).empty())
            return Failure(strError);
        // A missing file only gives a warning, and the name is stored anyway.
        CFileStatus status;
        if (!path.empty() && !CFile::GetStatus(path.c_str(), status))
            std::fprintf(stderr, "pixsav-settings: %s: warning: no such file (stored all the same)\n", path.c_str());
        return Change([&](CSaverSettings& settings) {
            // Each row of kind Path ends up here, as it does in Show, so a second such row in the
            // table would need its own getter and setter.
            settings.SetMidiFileName(path);
            return 0;
        });
    }
    // Whatever is neither a number nor a path is handled as a switch, so a new kind needs its
    // branch above this line.
    BOOL bValue;
    if (!ParseSwitch(value, bValue))
        return UsageError("a switch is either on or off");
    return Change([&](CSaverSettings& settings) {
        settings.SetValue(setting, bValue);
        return 0;
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return UsageError("no command given");
    const char* command = argv[1];
    // Handlers see only what follows the command: "set speed 5" gives nArgs 2 with args[0] "speed"
    // and args[1] "5".
    int nArgs = argc - 2;
    char** args = argv + 2;
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
        PrintUsage();
        // Output is buffered, so a write error, such as a full disk, may show only at the flush;
        // it then gives exit code 1.
        return std::fflush(stdout) == 0 ? 0 : kExitFailure;
    }
    if (std::strcmp(command, "--version") == 0)
        return PrintVersion("pixsav-settings");
    if (std::strcmp(command, "show") == 0)
        return nArgs == 0 ? Show() : UsageError("show takes no arguments");
    if (std::strcmp(command, "add-image") == 0)
        return AddImages(nArgs, args);
    if (std::strcmp(command, "remove-image") == 0)
        return RemoveImage(nArgs, args);
    if (std::strcmp(command, "clear-images") == 0) {
        if (nArgs != 0)
            return UsageError("clear-images takes no arguments");
        return Change([](CSaverSettings& settings) {
            settings.RemoveAllImages();
            return 0;
        });
    }
    if (std::strcmp(command, "set") == 0)
        return Set(nArgs, args);
    // Comes after the known options, so only unknown ones get here. An empty command has '\0' as
    // its first character and falls through to the last message.
    if (command[0] == '-')
        return UsageError(DescribeUnknownOption(command));
    return UsageError(CString("unknown command '") + command + "'");
}
