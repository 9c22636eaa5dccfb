// The shared linear congruential random source.
#include "effects/random.h"

#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void NextRandomBlock(std::uint16_t* pOut, std::size_t nCount)
{
    std::uint32_t state = g_randomState;
    std::size_t i = 0;
#if defined(__SSE2__)
    if (nCount >= kLanes) {
        // Eight consecutive states, one a 16-bit lane pair (high and low
        // halves); each step moves every lane eight states on:
        // s * A8 + C8 (mod 2^32) from 16 x 16-bit products.
        alignas(16) std::uint16_t hi[kLanes];
        alignas(16) std::uint16_t lo[kLanes];
        for (std::size_t j = 0; j < kLanes; ++j) {
            const std::uint32_t s = state * kJump.a[j] + kJump.c[j];
            hi[j] = static_cast<std::uint16_t>(s >> 16);
            lo[j] = static_cast<std::uint16_t>(s);
        }
        __m128i vHi = _mm_load_si128(reinterpret_cast<const __m128i*>(hi));
        __m128i vLo = _mm_load_si128(reinterpret_cast<const __m128i*>(lo));
        const std::uint32_t a8 = kJump.a[kLanes - 1];
        const std::uint32_t c8 = kJump.c[kLanes - 1];
        const __m128i aLo = _mm_set1_epi16(static_cast<short>(a8 & 0xFFFF));
        const __m128i aHi = _mm_set1_epi16(static_cast<short>(a8 >> 16));
        const __m128i cLo = _mm_set1_epi16(static_cast<short>(c8 & 0xFFFF));
        const __m128i cHiPlus1 = _mm_set1_epi16(static_cast<short>((c8 >> 16) + 1));
        const __m128i draw = _mm_set1_epi16(0x7FFF);
        for (;;) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + i), _mm_and_si128(vHi, draw));
            i += kLanes;
            if (i + kLanes > nCount)
                break;
            const __m128i pLo = _mm_mullo_epi16(vLo, aLo);
            const __m128i pHi = _mm_mulhi_epu16(vLo, aLo);
            const __m128i newLo = _mm_add_epi16(pLo, cLo);
            // All ones where pLo + cLo did not carry (the saturating and the
            // wrapping sums agree), 0 where it did: carry = noCarry + 1.
            const __m128i noCarry = _mm_cmpeq_epi16(_mm_adds_epu16(pLo, cLo), newLo);
            __m128i newHi = _mm_add_epi16(_mm_mullo_epi16(vHi, aLo), _mm_mullo_epi16(vLo, aHi));
            newHi = _mm_add_epi16(newHi, _mm_add_epi16(pHi, cHiPlus1));
            vHi = _mm_add_epi16(newHi, noCarry);
            vLo = newLo;
        }
        // The state of the last draw written.
        _mm_store_si128(reinterpret_cast<__m128i*>(hi), vHi);
        _mm_store_si128(reinterpret_cast<__m128i*>(lo), vLo);
        state = static_cast<std::uint32_t>(hi[kLanes - 1]) << 16 | lo[kLanes - 1];
    }
#endif
    for (; i < nCount; ++i) {
        state = state * kMultiplier + kIncrement;
        pOut[i] = static_cast<std::uint16_t>((state >> 16) & 0x7FFF);
    }
    g_randomState = state;
}
