// The file processed pictures go to when memory is short: pixel arrays
// compressed losslessly with zstd, appended one after another, read back
// when their slide comes round. One file per run under
// $XDG_CACHE_HOME/pixsav/ (~/.cache when unset), created 0600, locked while
// the run holds it and deleted when it closes; files left by a killed run
// are unlocked and removed by the next run's Sweep.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class CPictureCacheFile {
public:
    // Where a blob lies in the file.
    struct CBlob {
        std::uint64_t nOffset = 0;
        std::uint64_t nSize = 0;
    };

    explicit CPictureCacheFile(std::string strFolder);
    ~CPictureCacheFile();
    CPictureCacheFile(const CPictureCacheFile&) = delete;
    CPictureCacheFile& operator=(const CPictureCacheFile&) = delete;

    // $XDG_CACHE_HOME/pixsav, or ~/.cache/pixsav.
    static std::string GetDefaultFolder();
    // Removes the cache files of runs that no longer hold their lock.
    static void Sweep(const std::string& strFolder);

    // Compresses nBytes at pData and appends them; the file is made on the
    // first call. FALSE with strError set (the file's name and strerror)
    // when the folder or the file cannot be made or written; the file is
    // left as it was before the call. Appends may come from the slide
    // preparer's thread while the main thread reads blobs it has.
    bool Append(const unsigned char* pData, std::size_t nBytes, CBlob* pBlob, std::string* pstrError);
    // Decompresses a blob into exactly nBytes at pData; FALSE when the file
    // cannot be read or the blob is not what was written (checksum, size).
    bool Read(const CBlob& blob, unsigned char* pData, std::size_t nBytes, std::string* pstrError);

    // The file's path once made, else empty.
    const std::string& GetPath() const;

private:
    bool Open(std::string* pstrError);

    std::string m_strFolder;
    std::string m_strPath;
    std::atomic<int> m_fd;
    std::mutex m_appending; // one Append at a time
    std::uint64_t m_nEnd;   // where the next blob goes
};
