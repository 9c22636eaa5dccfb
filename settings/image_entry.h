// One numbered picture value as stored, and whether the saver keeps it: the
// path must name something that exists and end in .bmp or a photo format's
// extension (any case).
#pragma once

#include "platform/types/wintypes.h"

#include <vector>

enum class EImageCheck {
    Kept,
    NoValue,     // the value is missing or empty
    MissingFile, // nothing exists at the path
    NotBmp,      // the extension is neither .bmp nor a photo format's
};

struct CImageEntry {
    int m_nNumber = 0; // i of the value named "Image%d"
    CString m_strPath;
    EImageCheck m_check = EImageCheck::NoValue;
};

EImageCheck CheckImagePath(const CString& path);

// The same checks for a run of paths, which mostly share their folders:
// each folder is opened once and its entries looked up in it, so a long
// list costs a lookup per entry, not a walk of its whole path.
class CImagePathChecker {
public:
    CImagePathChecker() = default;
    ~CImagePathChecker();
    CImagePathChecker(const CImagePathChecker&) = delete;
    CImagePathChecker& operator=(const CImagePathChecker&) = delete;
    EImageCheck Check(const CString& path);

private:
    CString m_strFolder;
    int m_nFolderFd = -1;
};

// Checks every entry's path, on several threads for a long list.
void CheckImageEntries(std::vector<CImageEntry>& entries);
// "missing file", "not .bmp or a photo" ...; empty for a kept entry.
const char* DescribeImageCheck(EImageCheck check);
