// pixsav-fx: runs one of the saver's effects on a BMP file and writes the
// 24-bit result, loading the file as a slide would; or lists the effects.
#include "platform/clock/clock.h"
#include "platform/files/file.h"
#include "platform/resources/resource.h"
#include "platform/threads/threadpool.h"
#include "resources/module.h"
#include "show/slidepicture.h"
#include "tools/cli/cli.h"
#include "tools/fx/fxeffects.h"
#include "tools/fx/fxoutput.h"
#include "tools/fx/fxprogress.h"
#include "tools/png/png.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Turns a command line into one of three jobs: listing the effects, exporting the embedded
// resources, or running an effect on a picture. main sets the resource module, has ParseArguments
// fill a CFxOptions, settles which options may stand together, and then hands over to ListEffects,
// ExportResources or RunEffect. RunEffect loads the picture, applies the effect and writes the
// result, with a CFxProgress carrying progress out and Ctrl-C in. Each step returns an exit status
// that main passes on, and the output file is touched only in the last step, after the failures
// and interrupts before it have been dealt with.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = kExitUsageError;
constexpr int kExitInterrupted = 130; // 128 + SIGINT, as shells report it

const char kUsage[] = "Usage: pixsav-fx [--time T] [--timing] [--fit WxH] --effect NAME|INDEX|none IN OUT.bmp\n"
                      "       pixsav-fx --list\n"
                      "       pixsav-fx --export-resources DIR\n"
                      "\n"
                      "Runs one of the screen saver's effects on IN and writes the result to\n"
                      "OUT.bmp as a 24-bit BMP file, or as a PNG file when its name ends in .png\n"
                      "(a name for another format is refused). IN is loaded as a slide loads it:\n"
                      "a BMP of any depth is converted to 24 bits; a photo (JPEG, PNG, WebP,\n"
                      "HEIC/AVIF, TIFF, GIF) is decoded upright in sRGB. A file that cannot be\n"
                      "read (or a picture of more pixels than a slide takes) writes nothing; one\n"
                      "cut short gives the rows read; both are reported on stderr with exit\n"
                      "status 1. OUT.bmp is replaced only once the new file is complete.\n"
                      "\n"
                      "  --effect E   an effect's caption or index from --list, or none\n"
                      "  --time T     seed the effect's random draws from calendar second T\n"
                      "               instead of the current time\n"
                      "  --timing     print \"effect: N ms, T threads\" on stderr: the effect's\n"
                      "               own wall time, without reading and writing the files\n"
                      "  --fit WxH    fit a photo within W x H pixels, never enlarged (default:\n"
                      "               its own size, within the slide limit); bitmaps keep theirs\n"
                      "  --list       print the effects, one \"INDEX<TAB>caption\" per line\n"
                      "  --export-resources DIR\n"
                      "               write the saver's artwork, as embedded, into DIR:\n"
                      "               bitmap-135.bmp, bitmap-136.bmp, edge-133.edge,\n"
                      "               edge-134.edge and wave-132.wav\n"
                      "\n"
                      "A progress bar is shown on stderr when it is a terminal. Ctrl-C cancels\n"
                      "the effect; nothing is written and the exit status is 130.\n"
                      "  --help       print this help\n"
                      "  --version    print the version\n";

// What the command line asked for, before it is checked for options that exclude each other. The
// bHas flags are separate from the values because a value cannot show its own absence: --time 0 is
// a valid request. The fit sides need no flag, since ParseFitSize refuses 0 and so 0 x 0 means
// --fit was not given.
struct CFxOptions {
    bool bList = false;
    bool bHelp = false;
    bool bVersion = false;
    bool bHasTime = false;
    bool bTiming = false;
    long long nTime = 0;
    bool bHasEffect = false;
    CString strEffect;
    bool bExport = false;
    CString strExportDir;
    int nFitWidth = 0;
    int nFitHeight = 0;
    CStringArray paths;
};

// pszFormat must hold exactly one %s, which pszArg fills. Text that comes from the user belongs in
// pszArg, so that a percent sign in it is printed and not read as a conversion.
int UsageError(const char* pszFormat, const char* pszArg)
{
    char szWhat[1024];
    // A message longer than 1023 characters is cut there, still terminated.
    std::snprintf(szWhat, sizeof szWhat, pszFormat, pszArg);
    return ReportUsageError("pixsav-fx", szWhat);
}

// Takes a whole decimal number, which may be negative, and leaves rnTime alone on failure.
bool ParseTime(const char* psz, long long& rnTime)
{
    if (*psz == '\0')
        return false;
    char* pEnd = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an old value must be
    // wiped first. Trailing text is caught by pEnd: "12s" stops at the s and is refused.
    errno = 0;
    long long n = std::strtoll(psz, &pEnd, 10);
    if (errno != 0 || *pEnd != '\0')
        return false;
    rnTime = n;
    return true;
}

// "WxH" with both sides from 1 to 65535.
bool ParseFitSize(const char* psz, int& rnWidth, int& rnHeight)
{
    char* pEnd = nullptr;
    // Cleared once for both conversions; the check below the second strtol then catches an
    // overflow in either side.
    errno = 0;
    // For "800x600" this reads 800 and stops at the x, and the height is read from the character
    // after it. "0x10" is not taken as hexadecimal in base 10: it gives 0 and 10, and the range
    // check refuses the 0. The results are stored only when both sides pass.
    const long w = std::strtol(psz, &pEnd, 10);
    if (pEnd == psz || (*pEnd != 'x' && *pEnd != 'X'))
        return false;
    const char* pszHeight = pEnd + 1;
    const long h = std::strtol(pszHeight, &pEnd, 10);
    if (pEnd == pszHeight || *pEnd != '\0' || errno != 0 || w < 1 || h < 1 || w > 65535 || h > 65535)
        return false;
    rnWidth = static_cast<int>(w);
    rnHeight = static_cast<int>(h);
    return true;
}

// Fills rOptions; answers kExitOk or the usage error's status.
int ParseArguments(int argc, char** argv, CFxOptions& rOptions)
{
    bool bOptionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" and an empty argument count as file names, as does everything after "--", so
        // a file whose name starts with a dash can still be given.
        if (bOptionsEnd || arg[0] != '-' || arg[1] == '\0') {
            rOptions.paths.push_back(arg);
            continue;
        }
        CString strArg = arg;
        CString strValue;
        bool bInlineValue = false;
        // The split is at the first equals sign, so "--effect=a=b" gives the value "a=b". Only
        // names with two dashes are split: "-h=1" stays whole and is reported as unknown.
        size_t nEq = strArg.find('=');
        if (strArg.rfind("--", 0) == 0 && nEq != CString::npos) {
            strValue = strArg.substr(nEq + 1);
            strArg = strArg.substr(0, nEq);
            bInlineValue = true;
        }
        // Takes the text after the equals sign, or else the next argument, stepping i so that the
        // loop does not read it again. The next argument is taken whatever it looks like, which is
        // what lets "--time -5" work.
        auto TakeValue = [&](CString& rValue) {
            if (bInlineValue) {
                rValue = strValue;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            rValue = argv[++i];
            return true;
        };
        if (strArg == "--") {
            bOptionsEnd = true;
        } else if (strArg == "--help" || strArg == "-h") {
            rOptions.bHelp = true;
        } else if (strArg == "--version") {
            rOptions.bVersion = true;
        } else if (strArg == "--timing") {
            rOptions.bTiming = true;
        } else if (strArg == "--list") {
            rOptions.bList = true;
        } else if (strArg == "--effect") {
            if (rOptions.bHasEffect)
                return UsageError("%s given twice", "--effect");
            if (!TakeValue(rOptions.strEffect))
                return UsageError("%s", DescribeMissingArgument("--effect").c_str());
            rOptions.bHasEffect = true;
        } else if (strArg == "--export-resources") {
            if (rOptions.bExport)
                return UsageError("%s given twice", "--export-resources");
            if (!TakeValue(rOptions.strExportDir) || rOptions.strExportDir.empty())
                return UsageError("%s", DescribeMissingArgument("--export-resources").c_str());
            rOptions.bExport = true;
        } else if (strArg == "--fit") {
            CString strFit;
            // A missing value and a malformed one get the same message, since it already states
            // the form wanted.
            if (!TakeValue(strFit) || !ParseFitSize(strFit.c_str(), rOptions.nFitWidth, rOptions.nFitHeight))
                return UsageError("%s wants WxH, two whole numbers from 1 to 65535", "--fit");
        } else if (strArg == "--time") {
            CString strTime;
            if (!TakeValue(strTime))
                return UsageError("%s", DescribeMissingArgument("--time").c_str());
            if (!ParseTime(strTime.c_str(), rOptions.nTime))
                return UsageError("--time wants whole seconds, not '%s'", strTime.c_str());
            rOptions.bHasTime = true;
        } else {
            // Passes arg, not strArg, so the message shows the option as typed, with its "=value"
            // part.
            return UsageError("%s", DescribeUnknownOption(arg).c_str());
        }
        // Checked after the branches, when the option is known to exist: "--list=3" is told that
        // --list takes no value. The flag it has already set does not matter, as the error status
        // makes main return at once. A new option that takes a value must be added to this
        // condition.
        if (bInlineValue && strArg != "--effect" && strArg != "--time" && strArg != "--export-resources" &&
            strArg != "--fit")
            return UsageError("%s takes no value", strArg.c_str());
    }
    return kExitOk;
}

int ListEffects()
{
    // The number printed is the entry's own nIndex, which need not be its position in the list.
    for (const CFxEffectEntry& entry : ListFxEffects())
        std::printf("%d\t%s\n", entry.nIndex, entry.strCaption.c_str());
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// The resource bytes exactly as embedded; the sound only once it exists.
int ExportResources(const CString& strDir)
{
    struct {
        UINT nId;
        const char* pszType;
        const char* pszFile;
        bool bOptional;
    } const resources[] = {
        {135, RT_BITMAP, "bitmap-135.bmp", false}, {136, RT_BITMAP, "bitmap-136.bmp", false},
        {133, "EDGE", "edge-133.edge", false},     {134, "EDGE", "edge-134.edge", false},
        {132, "WAVE", "wave-132.wav", true},
    };
    std::error_code error;
    // The error is not examined here; a folder that could not be made shows up as the failed write
    // of the first file, with a reason.
    std::filesystem::create_directories(strDir, error); // an existing one is fine
    int nStatus = kExitOk;
    for (const auto& resource : resources) {
        const BYTE* pData = nullptr;
        size_t nSize = 0;
        // A missing resource does not stop the export: the others are still written, and the
        // status becomes 1 unless the resource is optional.
        if (!FindResourceData(resource.nId, resource.pszType, &pData, &nSize)) {
            if (!resource.bOptional) {
                std::fprintf(stderr, "pixsav-fx: resource %s %u is not in this build\n", resource.pszType,
                             resource.nId);
                nStatus = kExitFailed;
            }
            continue;
        }
        const CString strPath = strDir + "/" + resource.pszFile;
        CString strWhy;
        // A failed write, unlike a missing resource, ends the export, and the files written before
        // it stay.
        if (!WriteWholeFile(
                strPath, [&](CFile& file) { return file.Write(pData, static_cast<UINT>(nSize)); }, strWhy)) {
            std::fprintf(stderr, "pixsav-fx: %s: cannot write (%s)\n", strPath.c_str(), strWhy.c_str());
            return kExitFailed;
        }
    }
    return nStatus;
}

int RunEffect(const CFxOptions& options)
{
    std::unique_ptr<CEffect> pEffect;
    // Looked up before the picture is loaded, so a mistyped name is reported without that work.
    // Success with an empty pEffect means "none".
    if (!FindFxEffect(options.strEffect, pEffect))
        return UsageError("no effect called '%s' (see --list)", options.strEffect.c_str());
    // Must come before the effect runs, because its random draws are seeded from the calendar
    // second.
    if (options.bHasTime)
        FreezeCalendarClock(static_cast<std::time_t>(options.nTime));

    const CString& strIn = options.paths[0];
    const CString& strOut = options.paths[1];
    // Ctrl-C from here on cancels: nothing is written, exit status 130.
    CFxProgress progress(isatty(STDERR_FILENO) == 1);
    int nStatus = kExitOk;
    CString strWhy;
    BOOL bPartial = FALSE;
    // Three outcomes: an empty strWhy is a full read, a reason with bPartial set is a file cut
    // short, and a reason without it leaves nothing to work on. Without --fit both sides are
    // passed as 0.
    std::unique_ptr<CImage> pImage = LoadSlidePicture(strIn.c_str(), strWhy, &bPartial, options.nFitWidth,
                                                      options.nFitHeight);
    if (!strWhy.empty()) {
        // A file cut short still gives what the slide would show; one that
        // cannot be read at all gives nothing.
        // A photo in another format: which files are read, and what reads the rest.
        const char* pszHint = strWhy == "not a BMP file"
                                  ? " (pixsav-fx reads BMP files; pixsav-import converts JPEG, HEIC, PNG, WebP, TIFF "
                                    "and GIF photos)"
                                  : "";
        std::fprintf(stderr, "pixsav-fx: %s: %s%s%s\n", strIn.c_str(), strWhy.c_str(), pszHint,
                     bPartial ? "" : "; nothing written");
        if (!bPartial)
            return kExitFailed;
        // A partial picture goes through the effect and is written, but the run still ends with
        // status 1 so that a script notices.
        nStatus = kExitFailed;
    }

    // Starts as TRUE so that "none", which skips the block below, goes on to write the loaded
    // picture.
    BOOL bDone = TRUE;
    if (pEffect != nullptr && !progress.IsCancelled()) {
        // The step count depends on the loaded picture, so the bar can start only now, before the
        // effect reports its first step.
        progress.Begin(pEffect->GetStepCount(pImage.get()));
        pEffect->SetProgress(&progress);
        CString strEffectWhy;
        const auto start = std::chrono::steady_clock::now();
        bDone = ApplySlideEffect(pEffect.get(), pImage, strEffectWhy);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        // progress is declared after pEffect and is therefore destroyed first; detaching it here
        // keeps the effect from holding a pointer to a dead object.
        pEffect->SetProgress(nullptr);
        if (options.bTiming)
            std::fprintf(stderr, "effect: %.1f ms, %d threads\n", elapsed.count(),
                         CThreadPool::GetProcessPool().GetThreadCount());
        // Tested before the interrupt, so an effect that gives a reason for failing ends with
        // status 1 and not 130.
        if (!strEffectWhy.empty()) {
            std::fprintf(stderr, "pixsav-fx: %s: %s; nothing written\n", strIn.c_str(), strEffectWhy.c_str());
            return kExitFailed;
        }
    }
    // An interrupt the effect did not see (while loading, or after its
    // last step) cancels too.
    if (!bDone || progress.IsCancelled()) {
        std::fprintf(stderr, "pixsav-fx: interrupted; %s not written\n", strOut.c_str());
        return kExitInterrupted;
    }

    // A .png name gets a PNG file, any other a 24-bit BMP.
    const bool bPng = GetOtherPictureFormat(strOut, "bmp") == "PNG";
    // Handed to WriteWholeFile, which supplies the file to fill. Returning FALSE marks the write
    // as failed, and an existing output is then left as it was.
    auto write = [&](CFile& file) -> BOOL {
        if (!bPng)
            return pImage->Write(file);
        return WritePng(*pImage, [&](const BYTE* p, std::size_t n) { return file.Write(p, UINT(n)) != FALSE; }) ? TRUE
                                                                                                                : FALSE;
    };
    CString strWriteWhy;
    if (!WriteWholeFile(strOut, write, strWriteWhy)) {
        std::fprintf(stderr, "pixsav-fx: %s: cannot write (%s)\n", strOut.c_str(), strWriteWhy.c_str());
        return kExitFailed;
    }
    return nStatus;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the effect lookups, since the captions of the edge masks come from the
    // current module's resources.
    AfxSetResourceHandle(GetPixsavModule());
    CFxOptions options;
    int nStatus = ParseArguments(argc, argv, options);
    if (nStatus != kExitOk)
        return nStatus;
    // Parsing comes first, so a bad option is a usage error even beside --help. With both --help
    // and --version, help wins.
    if (options.bHelp)
        return PrintHelp(kUsage);
    if (options.bVersion)
        return PrintVersion("pixsav-fx");
    // Asked before --list, so when both are given the message names --export-resources as the one
    // that stands alone.
    if (options.bExport) {
        if (options.bList || options.bHasEffect || options.bHasTime || !options.paths.empty())
            return UsageError("%s takes nothing else", "--export-resources");
        return ExportResources(options.strExportDir);
    }
    if (options.bList) {
        if (options.bHasEffect || options.bHasTime || !options.paths.empty())
            return UsageError("%s takes nothing else", "--list");
        return ListEffects();
    }
    if (!options.bHasEffect)
        return UsageError("%s is missing", "--effect NAME|INDEX|none");
    // Exactly two names are needed, because RunEffect reads paths[0] and paths[1] without checking
    // again.
    if (options.paths.size() != 2)
        return UsageError("%s", options.paths.size() < 2 ? "wants IN and OUT.bmp" : "too many file names");
    // BMP is written, and PNG for a .png name; a name of another format is
    // refused, never given a BMP under it.
    if (const CString strFormat = GetOtherPictureFormat(options.paths[1], "bmp");
        !strFormat.empty() && strFormat != "PNG") {
        std::fprintf(stderr,
                     "pixsav-fx: %s: not written (pixsav-fx writes BMP and PNG files, not %s; name it .bmp or .png)\n",
                     options.paths[1].c_str(), strFormat.c_str());
        return kExitUsage;
    }
    return RunEffect(options);
}
