// The shared answers of the programs' command lines.
#include "tools/cli/cli.h"

#include <cctype>
#include <cstdio>

// Words the version, help and usage-error answers with their exit statuses, and judges whether an
// output name promises another picture format than the one written. The two Describe functions
// only return text, which a caller hands to ReportUsageError to be framed with the program's name
// and printed. No state is kept between calls.
const char* GetPixsavVersion()
{
    return PIXSAV_VERSION;
}

int PrintVersion(const char* pszProgram)
{
    std::printf("%s %s\n", pszProgram, PIXSAV_VERSION);
    // stdout is buffered, so a full disk or a closed pipe may show only at the flush, which
    // therefore decides the status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int PrintHelp(const char* pszText)
{
    std::fputs(pszText, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int ReportUsageError(const char* pszProgram, const std::string& strWhat)
{
    std::fprintf(stderr, "%s: %s; try '%s --help'\n", pszProgram, strWhat.c_str(), pszProgram);
    return kExitUsageError;
}

std::string DescribeUnknownOption(const std::string& strOption)
{
    return "unknown option '" + strOption + "'";
}

std::string DescribeMissingArgument(const std::string& strOption)
{
    return "option '" + strOption + "' needs an argument";
}

std::string GetOtherPictureFormat(const std::string& strPath, const char* pszWritten)
{
    // Only a dot in the last path component counts: in "shots.png/out" a slash follows the dot, so
    // the name has no extension.
    const std::size_t nDot = strPath.rfind('.');
    if (nDot == std::string::npos || strPath.find('/', nDot) != std::string::npos)
        return std::string();
    std::string strExt = strPath.substr(nDot + 1);
    for (char& ch : strExt)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string strWritten = pszWritten;
    const bool bJpeg = strWritten == "jpg" || strWritten == "jpeg";
    for (const char* psz :
         {"bmp", "dib", "png", "jpg", "jpeg", "jpe", "gif", "tif", "tiff", "webp", "heic", "heif", "avif",
          "jxl", "ppm", "pgm", "pbm", "pnm",  "tga", "ico", "xpm", "svg",  "pdf",  "jp2",  "exr",  "qoi"}) {
        if (strExt != psz)
            continue;
        // With "bmp" written, "a.BMP" and "a.dib" answer empty, while "a.jpg" answers "JPG".
        if (strExt == strWritten || (strWritten == "bmp" && strExt == "dib") ||
            (bJpeg && (strExt == "jpg" || strExt == "jpeg" || strExt == "jpe")))
            return std::string();
        std::string strFormat = strExt;
        for (char& ch : strFormat)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return strFormat;
    }
    return std::string();
}

std::string CountOf(long long nCount, const char* pszOne, const char* pszMany)
{
    // Zero takes the plural as well: "0 pictures".
    return std::to_string(nCount) + " " + (nCount == 1 ? pszOne : pszMany);
}
