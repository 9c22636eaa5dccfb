// pixsav-import's command line: the options, their checks and the help.
#pragma once

#include "tools/import/scan.h"

#include <string>
#include <vector>

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxBoxSide = 16384;

struct COptions {
    int m_nWidth = 0;
    int m_nHeight = 0;
    EPhotoOrder m_order = EPhotoOrder::Name;
    int m_nJobs = 0;
    bool m_bSync = false;
    bool m_bKeep = false;      // accepted and ignored
    bool m_bSizeGiven = false; // likewise --size
    bool m_bList = false;
    bool m_bDryRun = false;
    std::vector<std::string> m_paths;
};

// 0 when parsed, with bExit set when the help was printed; otherwise the
// exit status of a usage error, already reported.
int ParseOptions(int argc, char** argv, COptions& options, bool& bExit);
