// The shared answers of the programs' command lines.
#include "tools/cli/cli.h"

#include <cstdio>

const char* GetPixsavVersion()
{
    return PIXSAV_VERSION;
}

int PrintVersion(const char* pszProgram)
{
    std::printf("%s %s\n", pszProgram, PIXSAV_VERSION);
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

std::string CountOf(long long nCount, const char* pszOne, const char* pszMany)
{
    return std::to_string(nCount) + " " + (nCount == 1 ? pszOne : pszMany);
}
