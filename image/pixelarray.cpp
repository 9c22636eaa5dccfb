// Huge pages are a request: where the kernel has none to give, the array
// is an ordinary one and only the faults cost more.
#include "image/pixelarray.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

} // namespace

BYTE* AllocatePixelArray(std::size_t nBytes)
{
    if (nBytes < kHugePage)
        return static_cast<BYTE*>(std::malloc(nBytes > 0 ? nBytes : 1));
    const std::size_t nRounded = GetPixelArrayFootprint(nBytes);
    void* p = std::aligned_alloc(kHugePage, nRounded);
    if (p != nullptr)
        ::madvise(p, nRounded, MADV_HUGEPAGE);
    return static_cast<BYTE*>(p);
}

BYTE* AllocateZeroedPixelArray(std::size_t nBytes)
{
    if (nBytes < kHugePage)
        return static_cast<BYTE*>(std::calloc(nBytes > 0 ? nBytes : 1, 1));
    BYTE* p = AllocatePixelArray(nBytes);
    if (p != nullptr)
        std::memset(p, 0, nBytes);
    return p;
}

std::size_t GetPixelArrayFootprint(std::size_t nBytes)
{
    return nBytes < kHugePage ? nBytes : (nBytes + kHugePage - 1) / kHugePage * kHugePage;
}

void FreePixelArray(BYTE* pBits)
{
    std::free(pBits);
}
