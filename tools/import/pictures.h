// The folder of imported pictures: where it is, writing one 24-bit BMP into
// it safely, and the temporary files an interrupted run must not leave.
#pragma once

#include "tools/import/photo.h"

#include <mutex>
#include <set>
#include <string>

// $XDG_DATA_HOME/pixsav/pictures (~/.local/share when the variable is
// unset, empty or relative). Empty when no home folder is known.
std::string GetPicturesFolder();

// The 24-bit BMP of the pixels: 40-byte header, rows bottom first, padded
// to four bytes. Frees the pixels as it goes.
std::string EncodeBmp(CPhotoPixels& pixels);

// Files being written, and files this run created, so an interrupt can take
// them all away. Once closed, no new file may be started.
class CWrittenFiles {
public:
    // FALSE when the run is closing: the caller must not create the file.
    bool BeginTemp(const std::string& strPath);
    void EndTemp(const std::string& strPath, bool bRenamedTo, const std::string& strFinal);
    // Removes every temporary file and every picture this run created;
    // nothing can be started afterwards. Safe to call once from any thread.
    void RemoveAllAndClose();

private:
    std::mutex m_mutex;
    bool m_bClosed = false;
    std::set<std::string> m_temps;
    std::set<std::string> m_created;
};

enum class EWriteResult { Ok, Exists, DiskFull, Failed, Closing };

// Writes strFolder/strName through a temporary file, flushed and renamed
// into place (mode 0600); Exists when the picture is already there. On
// failure nothing is left behind and strError holds the reason.
EWriteResult WritePicture(const std::string& strFolder, const std::string& strName,
                          const std::string& strBmp, CWrittenFiles& files, std::string& strError);
