// Resources of the executable: byte blocks found by id and type, embedded at
// build time. A module is a table of them; the current resource module is
// where lookups go, as the saver sets it on start-up.
#pragma once

#include "platform/types/wintypes.h"

#include <cstddef>

struct CResourceEntry {
    UINT nId;
    const char* pszType; // "BITMAP", "EDGE", "WAVE", ...
    const BYTE* pData;
    std::size_t nSize;
};

struct CResourceModule {
    const CResourceEntry* pEntries;
    std::size_t nCount;
};
using HINSTANCE = const CResourceModule*;

constexpr const char* RT_BITMAP = "BITMAP";

void AfxSetResourceHandle(HINSTANCE hModule);
HINSTANCE AfxGetResourceHandle();

// Case-insensitive type match. FALSE (and nothing written) when not found
// or when no module is current.
BOOL FindResourceData(HINSTANCE hModule, UINT nId, const char* pszType, const BYTE** ppData, std::size_t* pnSize);
inline BOOL FindResourceData(UINT nId, const char* pszType, const BYTE** ppData, std::size_t* pnSize)
{
    return FindResourceData(AfxGetResourceHandle(), nId, pszType, ppData, pnSize);
}
