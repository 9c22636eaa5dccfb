// The folder of imported pictures: where it is, writing one 24-bit BMP into
// it safely, and the temporary files an interrupted run must not leave.
#pragma once

#include "photo/photodecoder.h"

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
// them all away. Creating, renaming and removing happen under one lock, so
// no file can appear after the run was closed.
class CWrittenFiles {
public:
    // Creates strPath (O_EXCL, mode 0600) and returns its descriptor; -1
    // with errno set, or with errno 0 when the run is closing.
    int CreateTemp(const std::string& strPath);
    // Renames a finished temporary file into place; FALSE with errno set
    // (errno 0: the run is closing and the file is gone).
    bool Commit(const std::string& strTemp, const std::string& strFinal);
    // Removes a temporary file that will not be finished.
    void Discard(const std::string& strTemp);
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
EWriteResult WritePicture(const std::string& strFolder, const std::string& strName, const std::string& strBmp,
                          CWrittenFiles& files, std::string& strError);
