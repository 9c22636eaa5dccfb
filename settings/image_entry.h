// One numbered picture value as stored, and whether the saver keeps it: the
// path must name something that exists and end in .bmp or a photo format's
// extension (any case).
#pragma once

#include "platform/types/wintypes.h"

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
// "missing file", "not .bmp or a photo" ...; empty for a kept entry.
const char* DescribeImageCheck(EImageCheck check);
