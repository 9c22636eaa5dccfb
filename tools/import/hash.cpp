// Eight bytes a step, each mixed by a multiply and a shift; the tail and the
// length close it. Not cryptographic: it tells photos apart, it does not
// guard against a forger.
#include "tools/import/hash.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

std::uint64_t HashBytes(const void* pData, std::size_t nSize, std::uint64_t nSeed)
{
    const auto* p = static_cast<const unsigned char*>(pData);
    // Two lanes keep two multiplies in flight.
    std::uint64_t a = nSeed ^ kMul, b = ~nSeed;
    std::size_t i = 0;
    for (; i + 16 <= nSize; i += 16) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, p + i, 8);
        std::memcpy(&wb, p + i + 8, 8);
        a = (a ^ wa) * kMul;
        a ^= a >> 29;
        b = (b ^ wb) * kMul;
        b ^= b >> 29;
    }
    if (i + 8 <= nSize) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        a = (a ^ w) * kMul;
        a ^= a >> 29;
        i += 8;
    }
    std::uint64_t tail = 0;
    for (int nShift = 0; i < nSize; ++i, nShift += 8)
        tail |= static_cast<std::uint64_t>(p[i]) << nShift;
    a = (a ^ tail) * kMul;
    return Mix(a ^ Mix(b) ^ (static_cast<std::uint64_t>(nSize) * kMul));
}

std::string MakePictureName(const void* pData, std::size_t nSize, int nWidth, int nHeight)
{
    const std::uint64_t nBox = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(nWidth)) << 32) |
                               static_cast<std::uint32_t>(nHeight);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bmp",
                  static_cast<unsigned long long>(HashBytes(pData, nSize, Mix(nBox))));
    return name;
}
