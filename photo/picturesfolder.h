// The folder where earlier versions of pixsav-import wrote BMP copies of
// photos, and the lock that keeps them while a saver may still show them:
// a running saver holds it shared; the import deletes a copy only when it
// can hold it exclusively.
#pragma once

#include <string>

// $XDG_DATA_HOME/pixsav/pictures (~/.local/share when the variable is
// unset, empty or relative). Empty when no home folder is known.
std::string GetPicturesFolder();

class CPicturesFolderLock {
public:
    enum class EMode { Shared, Exclusive };
    // Shared waits while an import deletes; Exclusive never waits. IsHeld
    // is FALSE when another process holds it, or the folder does not exist.
    CPicturesFolderLock(const std::string& strFolder, EMode mode);
    ~CPicturesFolderLock();
    CPicturesFolderLock(const CPicturesFolderLock&) = delete;
    CPicturesFolderLock& operator=(const CPicturesFolderLock&) = delete;
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The saver's shared hold on the pictures folder, taken once and kept for
// the life of the process.
void HoldPicturesFolderWhileShowing();
