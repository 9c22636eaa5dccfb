// The drop rules for stored picture paths, shared by the settings' load and
// the tools that explain it.
#include "settings/image_entry.h"

#include "platform/files/file.h"
#include "settings/file_path.h"

EImageCheck CheckImagePath(const CString& path)
{
    if (path.empty())
        return EImageCheck::NoValue;
    CFileStatus status;
    if (!CFile::GetStatus(path.c_str(), status))
        return EImageCheck::MissingFile;
    if (!HasPictureExtension(path))
        return EImageCheck::NotBmp;
    return EImageCheck::Kept;
}

const char* DescribeImageCheck(EImageCheck check)
{
    switch (check) {
    case EImageCheck::Kept: return "";
    case EImageCheck::NoValue: return "no value";
    case EImageCheck::MissingFile: return "missing file";
    case EImageCheck::NotBmp: return "not .bmp or a photo";
    }
    return "";
}
