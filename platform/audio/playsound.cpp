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

// pEnded null: PlayWave, waiting unless SND_ASYNC; otherwise PlayWaveThen.
BOOL PlayOnOutput(const BYTE* pData, std::size_t nSize, DWORD fdwSound, const CSoundEnded& pEnded)
{
    CAudioOutput* pOutput = GetAudioOutput();
    if (pEnded != nullptr)
        return pOutput->PlayWaveThen(pData, nSize, pEnded);
    return pOutput->PlayWave(pData, nSize, (fdwSound & SND_ASYNC) == 0);
}

BOOL PlayAny(LPCTSTR pszSound, HINSTANCE hModule, DWORD fdwSound, const CSoundEnded& pEnded)
{
    if (pszSound == nullptr) {
        return TRUE; // stop request: nothing plays asynchronously for long
    }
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
        return PlayOnOutput(pData, nSize, fdwSound, pEnded);
    }
    if ((fdwSound & SND_MEMORY) != 0) {
        const BYTE* p = reinterpret_cast<const BYTE*>(pszSound);
        const std::size_t nSize = GetRiffSize(p);
        return nSize != 0 && PlayOnOutput(p, nSize, fdwSound, pEnded);
    }
    std::ifstream file(pszSound, std::ios::binary);
    if (!file) {
        return FALSE;
    }
    const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || GetRiffSize(bytes.data()) == 0) {
        return FALSE;
    }
    return PlayOnOutput(bytes.data(), bytes.size(), fdwSound, pEnded);
}

} // namespace

BOOL PlaySound(LPCTSTR pszSound, HINSTANCE hModule, DWORD fdwSound)
{
    return PlayAny(pszSound, hModule, fdwSound, nullptr);
}

BOOL PlaySoundThen(LPCTSTR pszSound, HINSTANCE hModule, DWORD fdwSound, const CSoundEnded& pEnded)
{
    const BOOL bPlayed = PlayAny(pszSound, hModule, fdwSound | SND_ASYNC, pEnded);
    if (!bPlayed)
        pEnded->store(true); // nothing plays: nothing to wait for
    return bPlayed;
}
