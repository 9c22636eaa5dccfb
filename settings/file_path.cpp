// Drive and extension of a path. Components are taken whole, however long:
// a fixed-size component buffer would overflow or cut the extension off.
#include "settings/file_path.h"

#include "photo/photoformat.h"

namespace {

bool HasDrive(const CString& path)
{
    return path.size() >= 2 && path[1] == ':';
}

} // namespace

CString CFilePath::GetDrive() const
{
    return HasDrive(m_strPath) ? m_strPath.substr(0, 2) : CString();
}

CString CFilePath::GetExtension() const
{
    size_t start = HasDrive(m_strPath) ? 2 : 0;
    size_t sep = m_strPath.find_last_of("\\/");
    if (sep != CString::npos && sep + 1 > start)
        start = sep + 1;
    size_t dot = m_strPath.find_last_of('.');
    if (dot == CString::npos || dot < start)
        return CString();
    return m_strPath.substr(dot + 1);
}

BOOL HasBmpExtension(const CString& path)
{
    CString ext = CFilePath(path).GetExtension();
    if (ext.size() != 3)
        return FALSE;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(ext[0]) == 'b' && lower(ext[1]) == 'm' && lower(ext[2]) == 'p';
}

BOOL HasPictureExtension(const CString& path)
{
    const CString ext = CFilePath(path).GetExtension();
    return !ext.empty() && GetFormatByName("." + ext) != EPhotoFormat::Unknown ? TRUE : FALSE;
}
