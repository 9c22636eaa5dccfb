// What every pixsav program's command line answers alike: --version with
// the build's version, --help on stdout with status 0, and a usage error as
// one line on stderr that names the option and points to --help, status 2.
#pragma once

#include <string>

constexpr int kExitUsageError = 2;

// The version of this build (debian/changelog's newest entry).
const char* GetPixsavVersion();

// "PROGRAM VERSION" on stdout; 0, or 1 when stdout cannot be written.
int PrintVersion(const char* pszProgram);

// pszText on stdout; 0, or 1 when stdout cannot be written.
int PrintHelp(const char* pszText);

// "PROGRAM: WHAT; try 'PROGRAM --help'" on stderr; kExitUsageError.
int ReportUsageError(const char* pszProgram, const std::string& strWhat);

// The WHAT of the two usage errors every program knows.
std::string DescribeUnknownOption(const std::string& strOption);
std::string DescribeMissingArgument(const std::string& strOption);

// The format an output name's extension names when it is a picture format
// other than pszWritten ("bmp", "png"), in capitals ("PNG"); empty for the
// written format's own extension, or one that names no picture format. A
// tool refuses such a name rather than write one format under another's.
std::string GetOtherPictureFormat(const std::string& strPath, const char* pszWritten);

// "1 picture", "2 pictures": a count with its noun in agreement.
std::string CountOf(long long nCount, const char* pszOne, const char* pszMany);
