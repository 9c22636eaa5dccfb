// A read-only file over bytes in memory, so resources read like files.
#include "platform/files/file.h"

#include <cstdint>
#include <cstring>

CMemFile::CMemFile(const BYTE* pData, size_t nSize) : m_pData(pData), m_nSize(pData != nullptr ? nSize : 0), m_nPos(0)
{
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    size_t nLeft = m_nPos < m_nSize ? m_nSize - m_nPos : 0;
    size_t n = nCount < nLeft ? nCount : nLeft;
    if (n > 0)
        std::memcpy(lpBuf, m_pData + m_nPos, n);
    m_nPos += n;
    return static_cast<UINT>(n);
}

LONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = nFrom == current ? static_cast<LONGLONG>(m_nPos)
                    : nFrom == end   ? static_cast<LONGLONG>(m_nSize)
                                     : 0;
    // Seeking past the end is allowed (reads then give nothing), before the start is not.
    if (lOff < 0 ? (lOff == INT64_MIN || base < -lOff) : lOff > INT64_MAX - base)
        return -1;
    m_nPos = static_cast<size_t>(base + lOff);
    return static_cast<LONGLONG>(m_nPos);
}
