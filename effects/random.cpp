// The shared linear congruential random source.
#include "effects/random.h"

#include <cstdint>

namespace {
std::uint32_t g_randomState = 1;
}

void SeedRandom(unsigned int seed)
{
    g_randomState = seed;
}

int NextRandom()
{
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}
