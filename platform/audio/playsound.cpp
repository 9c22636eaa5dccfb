// PlaySound: a "WAVE" resource, a wave file or a wave in memory handed
// whole to the current audio output.
#include "platform/audio/mmsystem.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A RIFF wave in memory carries its own length: 8 bytes of chunk header
// plus the RIFF size field.
std::size_t GetRiffSize(const BYTE* p)
{
    if (std::memcmp(p, "RIFF", 4) != 0) {
        return 0;
    }
    const DWORD n = DWORD(p[4]) | DWORD(p[5]) << 8 | DWORD(p[6]) << 16 | DWORD(p[7]) << 24;
    return std::size_t(n) + 8;
}

} // namespace

BOOL PlaySound(LPCTSTR pszSound, HINSTANCE hModule, DWORD fdwSound)
{
    if (pszSound == nullptr) {
        return TRUE; // stop request: nothing plays asynchronously for long
    }
    const BOOL bWait = (fdwSound & SND_ASYNC) == 0;
    CAudioOutput* pOutput = GetAudioOutput();
    if ((fdwSound & SND_RESOURCE) == SND_RESOURCE) {
        if (!IS_INTRESOURCE(pszSound)) {
            return FALSE; // resources are looked up by id only
        }
        const UINT nId = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(pszSound));
        const BYTE* pData = nullptr;
        std::size_t nSize = 0;
        if (!FindResourceData(hModule, nId, "WAVE", &pData, &nSize)) {
            return FALSE;
        }
        return pOutput->PlayWave(pData, nSize, bWait);
    }
    if ((fdwSound & SND_MEMORY) != 0) {
        const BYTE* p = reinterpret_cast<const BYTE*>(pszSound);
        const std::size_t nSize = GetRiffSize(p);
        return nSize != 0 && pOutput->PlayWave(p, nSize, bWait);
    }
    std::ifstream file(pszSound, std::ios::binary);
    if (!file) {
        return FALSE;
    }
    const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || GetRiffSize(bytes.data()) == 0) {
        return FALSE;
    }
    return pOutput->PlayWave(bytes.data(), bytes.size(), bWait);
}
