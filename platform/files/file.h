// Files: a binary file over a POSIX descriptor, a read-only file over bytes
// in memory (resources), and the file-status query.
#pragma once

#include "platform/types/wintypes.h"

#include <ctime>
#include <utility>
#include <vector>

struct CFileStatus {
    std::time_t m_mtime = 0;
    ULONGLONG m_size = 0;
    BOOL m_bDirectory = FALSE;
    BOOL m_bRegular = FALSE; // a plain file: no folder, pipe, device or socket
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0020,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile();
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the path cannot be opened, or when opened for reading is
    // not a regular file (a FIFO or a device is never waited for); modeCreate
    // truncates.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags);
    virtual void Close();
    // Bytes read: fewer than asked at the end of the file. A failing read
    // (a disk error) stops early too and sets the error flag.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // FALSE when not every byte was written.
    virtual BOOL Write(const void* lpBuf, UINT nCount);
    // Writes from BeginGather to EndGather are noted, not made: the caller
    // keeps their bytes alive and unchanged and neither reads nor seeks in
    // between. EndGather writes them in as few calls as the system takes
    // (the bytes on disc are the same) and answers whether all were written.
    void BeginGather();
    BOOL EndGather();
    // New position, or -1 when the seek fails.
    virtual LONGLONG Seek(LONGLONG lOff, UINT nFrom);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    BOOL HasError() const { return m_bError; }
    // The errno of the last failed Open, Read or Write (kErrorNotRegular
    // for a path that is not a regular file); 0 when none failed.
    int GetError() const { return m_nError; }
    // The reason for an error GetError gave, as the system words it.
    static CString DescribeError(int nError);
    static constexpr int kErrorNotRegular = -1;
    const CString& GetFilePath() const { return m_strPath; }

    // A stat of the path: FALSE when nothing exists there.
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);

protected:
    int m_fd;
    bool m_bError;
    int m_nError;
    CString m_strPath;
    bool m_bGathering = false;
    std::vector<std::pair<const BYTE*, size_t>> m_gathered;
};

// Read-only view of bytes the caller keeps alive.
class CMemFile : public CFile {
public:
    CMemFile(const BYTE* pData, size_t nSize);
    BOOL Open(LPCTSTR, UINT) override { return FALSE; }
    void Close() override {}
    UINT Read(void* lpBuf, UINT nCount) override;
    BOOL Write(const void*, UINT) override { return FALSE; }
    LONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPos; }
    ULONGLONG GetLength() const override { return m_nSize; }

private:
    const BYTE* m_pData;
    size_t m_nSize;
    size_t m_nPos;
};
