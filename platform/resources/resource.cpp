// Lookup of embedded resources by id and type in the current module.
#include "platform/resources/resource.h"

#include <strings.h>

namespace {
HINSTANCE g_hResourceModule = nullptr;
}

void AfxSetResourceHandle(HINSTANCE hModule)
{
    g_hResourceModule = hModule;
}

HINSTANCE AfxGetResourceHandle()
{
    return g_hResourceModule;
}

BOOL FindResourceData(HINSTANCE hModule, UINT nId, const char* pszType, const BYTE** ppData, std::size_t* pnSize)
{
    if (hModule == nullptr || pszType == nullptr)
        return FALSE;
    for (std::size_t i = 0; i < hModule->nCount; ++i) {
        const CResourceEntry& entry = hModule->pEntries[i];
        // Ids are compared first, so type names are compared only for entries with the same
        // number. The first match wins when an id and type occur twice. The caller gets the
        // entry's own pointer, not a copy.
        if (entry.nId == nId && strcasecmp(entry.pszType, pszType) == 0) {
            *ppData = entry.pData;
            *pnSize = entry.nSize;
            return TRUE;
        }
    }
    return FALSE;
}
