// The shared linear congruential random source.
#include "effects/random.h"

#include <array>
#include <cstdint>

namespace {
std::uint32_t g_randomState = 1;

constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;
constexpr std::size_t kLanes = 8;

// Jump-ahead constants: state(n + j) = state(n) * A[j] + C[j], for j = 1..8,
// so a block of draws needs one dependent multiply per eight draws.
struct CJump {
    std::array<std::uint32_t, kLanes> a{};
    std::array<std::uint32_t, kLanes> c{};
};

constexpr CJump MakeJump()
{
    CJump jump;
    std::uint32_t a = kMultiplier;
    std::uint32_t c = kIncrement;
    for (std::size_t j = 0; j < kLanes; ++j) {
        jump.a[j] = a;
        jump.c[j] = c;
        a = a * kMultiplier;
        c = c * kMultiplier + kIncrement;
    }
    return jump;
}

constexpr CJump kJump = MakeJump();
} // namespace

void SeedRandom(unsigned int seed)
{
    g_randomState = seed;
}

int NextRandom()
{
    g_randomState = g_randomState * kMultiplier + kIncrement;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

void NextRandomBlock(int* pOut, std::size_t nCount)
{
    std::uint32_t state = g_randomState;
    std::size_t i = 0;
    for (; i + kLanes <= nCount; i += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j)
            pOut[i + j] = static_cast<int>(((state * kJump.a[j] + kJump.c[j]) >> 16) & 0x7FFF);
        state = state * kJump.a[kLanes - 1] + kJump.c[kLanes - 1];
    }
    for (; i < nCount; ++i) {
        state = state * kMultiplier + kIncrement;
        pOut[i] = static_cast<int>((state >> 16) & 0x7FFF);
    }
    g_randomState = state;
}
