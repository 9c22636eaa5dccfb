// A path and its drive and extension. Components are separated by '\' or
// '/', so Windows-style and POSIX paths both split.
#pragma once

#include "platform/types/wintypes.h"

class CFilePath {
public:
    explicit CFilePath(const CString& path) : m_strPath(path) {}
    virtual ~CFilePath() = default;

    // "C:" for "C:\pictures\a.bmp": the first two characters when the
    // second is a colon; otherwise empty.
    CString GetDrive() const;
    // "bmp" for "C:\pictures\a.bmp": the last component from its last dot,
    // without the dot. Empty with no dot or a dot at the end.
    CString GetExtension() const;

private:
    CString m_strPath;
};

// The extension is "bmp" in any case.
BOOL HasBmpExtension(const CString& path);
// The extension is "bmp" or one of the photo engine's (jpg, png, heic, ...),
// in any case: the pictures the saver shows.
BOOL HasPictureExtension(const CString& path);
