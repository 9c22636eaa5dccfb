// Options as --name value or --name=value, checked before anything is read
// or written.
#include "tools/import/options.h"

#include "tools/cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Turns the command line into a COptions in one pass from left to right, then checks how the
// options fit together. Each argument is taken as a path or as an option, and an option that needs
// a value gets it from behind its equals sign or from the next argument. The first mistake ends
// the parse through UsageError, so options may be half filled when the status is not 0. Nothing is
// carried out here apart from printing help or version, and the only look at the disk is the
// folder check for --sync.
const char kUsage[] = "Usage: pixsav-import [OPTIONS] PATH...\n"
                      "       pixsav-import --sync [OPTIONS] FOLDER...\n"
                      "       pixsav-import --list\n"
                      "\n"
                      "Adds photos (JPEG, HEIC/HEIF/AVIF, PNG, WebP, TIFF, GIF, BMP) to the Pixwell\n"
                      "Screen Saver's picture list by their own paths: the saver shows them directly,\n"
                      "fitted to the screen, and nothing is copied or converted. Folders are searched\n"
                      "recursively for photos by their extension; hidden files and folders are\n"
                      "skipped. A path already in the list is not added again. Each photo is checked\n"
                      "(its name, its first bytes and its header) before it is listed.\n"
                      "\n"
                      "Lists made by earlier versions, which named BMP copies in the pictures folder,\n"
                      "are brought back by any run: an entry naming a copy becomes its photo's path\n"
                      "when the photo is still there and reads as one, and the copy is deleted once\n"
                      "no running saver can still show it (otherwise by a later run).\n"
                      "\n"
                      "Options:\n"
                      "  --order name|date  each folder's photos by file name (default) or by the\n"
                      "                   date taken (EXIF, else the file's time)\n"
                      "  --jobs N         photos checked at once (default: the number of processors)\n"
                      "  --sync           keep the list's entries under the FOLDERs in step with\n"
                      "                   them: new photos added, photos gone from disk dropped; a\n"
                      "                   photo that is there but cannot be read is reported and\n"
                      "                   kept. Entries outside the FOLDERs (added by hand or in the\n"
                      "                   settings dialog) are kept; earlier versions made the list\n"
                      "                   exactly the FOLDERs' photos.\n"
                      "  --dry-run, -n    say what would change, change nothing\n"
                      "  --list           show each picture of the list\n"
                      "  --size WxH, --keep\n"
                      "                   accepted and ignored: the saver fits photos itself\n"
                      "  --help           print this help\n"
                      "  --version        print the version\n"
                      "\n"
                      "Exit status: 0 when every photo was listed, 1 when any could not be read or\n"
                      "the list could not be saved, 2 for a usage error.\n";

int UsageError(const std::string& message)
{
    return ReportUsageError("pixsav-import", message);
}

// Reads a text like 1920x1080 with two strtol calls: the first stops at the x, the second starts
// behind it and must end at the terminator. The outputs are set only after every check has passed,
// so a refused text leaves them as they were.
bool ParseSize(const char* text, int& nWidth, int& nHeight)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it, so it is cleared once here and the test
    // after the second call covers both numbers.
    errno = 0;
    long w = std::strtol(text, &end, 10);
    // A text without an x, such as 1920, is refused here, before end + 1 could step past the
    // terminator.
    if (end == text || (*end != 'x' && *end != 'X'))
        return false;
    const char* p = end + 1;
    long h = std::strtol(p, &end, 10);
    if (end == p || *end != '\0' || errno != 0 || w < 1 || h < 1 || w > kMaxBoxSide || h > kMaxBoxSide)
        return false;
    nWidth = static_cast<int>(w);
    nHeight = static_cast<int>(h);
    return true;
}

} // namespace

int ParseOptions(int argc, char** argv, COptions& options, bool& bExit)
{
    bExit = false;
    bool bOptionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An empty argument and a lone - count as paths. After -- everything does, so a file named
        // -n can still be given.
        if (bOptionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            options.m_paths.push_back(arg);
            continue;
        }
        // --name=value is the same as --name value.
        std::string value;
        bool bHasValue = false;
        // Only long options are split, at the first equals sign: --jobs=4 becomes --jobs and 4,
        // and --order= has an empty value, not a missing one. -j=4 stays whole and ends as an
        // unknown option.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            bHasValue = true;
        }
        // Taking the next argument moves i past it, so the loop does not read it again as a path
        // or option. It is taken whatever it looks like: in --jobs --sync, the text --sync becomes
        // the value and fails the number check.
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
            // The status alone cannot tell main to stop, since 0 also means that parsing
            // succeeded.
            bExit = true;
            return PrintHelp(kUsage);
        } else if (arg == "--version" && !bHasValue) {
            bExit = true;
            return PrintVersion("pixsav-import");
        } else if (arg == "--size") {
            std::string text;
            if (!takeValue(text))
                return UsageError(DescribeMissingArgument(arg));
            // The size is checked even though main ignores it, so a malformed one is still a usage
            // error.
            if (!ParseSize(text.c_str(), options.m_nWidth, options.m_nHeight))
                return UsageError("--size needs WxH, two whole numbers from 1 to " + std::to_string(kMaxBoxSide));
            options.m_bSizeGiven = true;
        } else if (arg == "--order") {
            std::string text;
            if (!takeValue(text))
                return UsageError(DescribeMissingArgument(arg));
            if (text != "name" && text != "date")
                return UsageError("--order is either name or date");
            options.m_order = text == "date" ? EPhotoOrder::Date : EPhotoOrder::Name;
        } else if (arg == "--jobs" || arg == "-j") {
            std::string text;
            char* end = nullptr;
            long n = 0;
            if (!takeValue(text))
                return UsageError(DescribeMissingArgument(arg));
            // An empty text skips strtol and leaves end null, which the check below refuses.
            // Overflow needs no errno test, because strtol then returns LONG_MAX or LONG_MIN, both
            // outside the range.
            if (!text.empty())
                n = std::strtol(text.c_str(), &end, 10);
            if (end == nullptr || *end != '\0' || n < 1 || n > 1024)
                return UsageError("--jobs needs a whole number from 1 to 1024");
            // At least 1 by now, so a 0 seen in main can only mean that --jobs was not given.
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
            // A switch written with a value, such as --sync=yes, matches no branch above and lands
            // here. The message uses argv[i] because arg has already lost its value part.
            return UsageError(DescribeUnknownOption(argv[i]));
        }
    }
    // Settled before the test for missing paths, because listing needs none.
    if (options.m_bList) {
        if (!options.m_paths.empty() || options.m_bSync || options.m_bDryRun || options.m_bKeep)
            return UsageError("--list takes no paths and no other action");
        return 0;
    }
    if (options.m_paths.empty())
        return UsageError(options.m_bSync ? "--sync needs at least one FOLDER" : "no photo or folder given");
    if (options.m_bSync) {
        for (const std::string& path : options.m_paths) {
            // stat follows symbolic links, so a link to a folder passes, while a missing path is
            // refused just like a plain file.
            struct stat st;
            if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return UsageError("--sync takes folders: " + path + " is not one");
        }
    }
    return 0;
}
