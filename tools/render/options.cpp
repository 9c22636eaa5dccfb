// Strict parsing: every number whole and in range, every option known, so a
// typing mistake is reported instead of rendering something else.
#include "tools/render/options.h"

#include "tools/cli/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the render tool's argument list into a filled CRenderOptions, or stops at the first
// problem with one message in strError. ParseRenderOptions walks the arguments once; ParseSize
// splits a size at its x and hands both halves to ParseNumber, which wants a decimal number in the
// given range with nothing after it. Required options are checked after the loop, so the options
// may come in any order. On failure, options may already hold the values of earlier arguments.
bool ParseNumber(const char* psz, long long nMin, long long nMax, long long& nValue)
{
    // strtoll reads an empty text as 0 without an error, so this test keeps an empty value from
    // passing where 0 is in range, as for --ticks.
    if (psz == nullptr || *psz == '\0')
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    char* pEnd = nullptr;
    const long long n = std::strtoll(psz, &pEnd, 10);
    // pEnd stops at the first character not used: "12a" stops at the a, and a text without digits
    // stops at its start.
    if (errno != 0 || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nValue = n;
    return true;
}

// Largest screen side; keeps the frame buffer well inside memory.
constexpr long long kMaxSide = 16384;

bool ParseSize(const char* psz, int& nWidth, int& nHeight)
{
    const char* pX = psz != nullptr ? std::strchr(psz, 'x') : nullptr;
    if (pX == nullptr)
        return false;
    // The width needs a copy that ends at the x, while the height is read in place: 640x480 gives
    // "640" and "480". In 640x480x2 the height text is "480x2", which fails.
    const std::string strWidth(psz, pX);
    long long w = 0;
    long long h = 0;
    if (!ParseNumber(strWidth.c_str(), 1, kMaxSide, w) || !ParseNumber(pX + 1, 1, kMaxSide, h))
        return false;
    // Set only once both halves are good; values up to kMaxSide fit an int.
    nWidth = static_cast<int>(w);
    nHeight = static_cast<int>(h);
    return true;
}

} // namespace

bool ParseRenderOptions(int argc, char** argv, CRenderOptions& options, std::string& strError)
{
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        const char* pszValue = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&]() {
            if (pszValue == nullptr) {
                strError = DescribeMissingArgument(strArg);
                return false;
            }
            // Steps over the value so the loop does not read it as an option; pszValue was taken
            // before and still points to it.
            ++i;
            return true;
        };
        if (strArg == "--size") {
            if (!needValue())
                return false;
            if (!ParseSize(pszValue, options.nWidth, options.nHeight)) {
                strError = "--size wants WIDTHxHEIGHT, each 1 to 16384: " + std::string(pszValue);
                return false;
            }
        } else if (strArg == "--fit") {
            if (!needValue())
                return false;
            if (!ParseSize(pszValue, options.nFitWidth, options.nFitHeight)) {
                strError = "--fit wants WIDTHxHEIGHT, each 1 to 16384: " + std::string(pszValue);
                return false;
            }
        } else if (strArg == "--ticks") {
            long long n = 0;
            if (!needValue())
                return false;
            if (!ParseNumber(pszValue, 0, 1000000, n)) {
                strError = "--ticks wants a whole number from 0: " + std::string(pszValue);
                return false;
            }
            options.nTicks = static_cast<int>(n);
        } else if (strArg == "--time") {
            long long n = 0;
            if (!needValue())
                return false;
            if (!ParseNumber(pszValue, 0, 253402300799LL, n)) {
                strError = "--time wants seconds since 1970: " + std::string(pszValue);
                return false;
            }
            // 0 is a valid time, so a separate flag records that the option was given.
            options.bTime = true;
            options.nTime = static_cast<std::time_t>(n);
        } else if (strArg == "--memory-budget") {
            if (!needValue())
                return false;
            if (!ParseNumber(pszValue, 1, 1LL << 30, options.nBudgetMiB)) {
                strError = "--memory-budget wants mebibytes from 1: " + std::string(pszValue);
                return false;
            }
        } else if (strArg == "--frames") {
            if (!needValue())
                return false;
            const std::string strValue = pszValue;
            if (strValue != "ticks" && strValue != "all") {
                strError = "--frames wants ticks or all: " + strValue;
                return false;
            }
            options.bAllFrames = strValue == "all";
        } else if (strArg == "--demo") {
            options.bDemo = true;
        } else if (strArg == "--out") {
            if (!needValue())
                return false;
            options.strOut = pszValue;
        } else if (strArg == "--contact-sheet") {
            if (!needValue())
                return false;
            options.strContactSheet = pszValue;
            // The sheet is a PNG file: never under another format's name.
            if (const std::string strFormat = GetOtherPictureFormat(options.strContactSheet, "png");
                !strFormat.empty()) {
                strError = options.strContactSheet + ": a PNG contact sheet cannot be named for " + strFormat +
                           " (name it .png)";
                return false;
            }
        } else {
            strError = DescribeUnknownOption(strArg);
            return false;
        }
    }
    // ParseSize accepts no side below 1, so 0 still means that --size was not given.
    if (options.nWidth == 0) {
        strError = "--size is missing";
        return false;
    }
    if (options.nTicks < 0) {
        strError = "--ticks is missing";
        return false;
    }
    if (options.strOut.empty() && options.strContactSheet.empty()) {
        strError = "--out is missing";
        return false;
    }
    if (!options.strContactSheet.empty() && options.nTicks < 9) {
        strError = "--contact-sheet needs the nine slides of the first picture: --ticks 9 or more";
        return false;
    }
    return true;
}
