// The built-in demo pictures ("DEMO" resources 1, 2, 3, ... until one is
// missing), written as bitmap files into a private folder for the run, so
// slides load them by path like any configured picture. The folder goes
// when the object does.
#pragma once

#include "platform/types/wintypes.h"

class CSaverSettings;

class CDemoPictures {
public:
    CDemoPictures() = default;
    ~CDemoPictures();
    CDemoPictures(const CDemoPictures&) = delete;
    CDemoPictures& operator=(const CDemoPictures&) = delete;

    // FALSE with a message when the folder or a file cannot be written, or
    // when the program holds no demo picture.
    BOOL Extract(CString& strError);
    const CStringArray& GetPaths() const { return m_paths; }
    // The demo shows off the whole show: its pictures, with transitions and
    // the slide sound on. In memory only; the stored settings stay as they are.
    void UseInSettings(CSaverSettings* pSettings) const;

private:
    CString m_strFolder;
    CStringArray m_paths;
};
