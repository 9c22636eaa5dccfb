// The linear congruential random source: blocks of draws and jumps ahead.
#include "effects/random.h"

#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr std::uint32_t kMultiplier = CRandom::kMultiplier;
constexpr std::uint32_t kIncrement = CRandom::kIncrement;
constexpr std::size_t kLanes = 8;

constexpr std::size_t kWideLanes = 32;

// Jump-ahead constants: state(n + j) = state(n) * A[j - 1] + C[j - 1], for
// j = 1..N, so a block of draws needs one dependent multiply per N draws.
template <std::size_t N>
struct CJump {
    std::array<std::uint32_t, N> a{};
    std::array<std::uint32_t, N> c{};
};

template <std::size_t N>
constexpr CJump<N> MakeJump()
{
    CJump<N> jump;
    std::uint32_t a = kMultiplier;
    std::uint32_t c = kIncrement;
    for (std::size_t j = 0; j < N; ++j) {
        jump.a[j] = a;
        jump.c[j] = c;
        a = a * kMultiplier;
        c = c * kMultiplier + kIncrement;
    }
    return jump;
}

constexpr CJump<kLanes> kJump = MakeJump<kLanes>();
constexpr CJump<kWideLanes> kWideJump = MakeJump<kWideLanes>();
} // namespace

void CRandom::Skip(std::uint64_t nCount)
{
    // n steps are one affine map s -> s * A + C; the maps of 1, 2, 4, ...
    // steps come from squaring, and those of the set bits of n compose.
    std::uint32_t a = kMultiplier;
    std::uint32_t c = kIncrement;
    std::uint32_t state = m_nState;
    for (; nCount != 0; nCount >>= 1) {
        if ((nCount & 1) != 0)
            state = state * a + c;
        c = c * a + c;
        a = a * a;
    }
    m_nState = state;
}

void CRandom::NextLeads(std::size_t nGroups, int nGroupDraws, int* pOut)
{
    CRandom jump(0);
    jump.Skip(static_cast<std::uint64_t>(nGroupDraws));
    const std::uint32_t c = jump.m_nState; // n steps from 0: the increment
    const std::uint32_t a = [nGroupDraws] {
        std::uint32_t m = 1;
        for (int i = 0; i < nGroupDraws; ++i)
            m *= kMultiplier;
        return m;
    }();
    constexpr std::uint32_t kA2 = kMultiplier * kMultiplier;
    constexpr std::uint32_t kC2 = kIncrement * kMultiplier + kIncrement;
    std::uint32_t state = m_nState;
    for (std::size_t i = 0; i < nGroups; ++i, pOut += 2) {
        pOut[0] = static_cast<int>(((state * kMultiplier + kIncrement) >> 16) & 0x7FFF);
        pOut[1] = static_cast<int>(((state * kA2 + kC2) >> 16) & 0x7FFF);
        state = state * a + c;
    }
    m_nState = state;
}

void CRandom::NextBlock(int* pOut, std::size_t nCount)
{
    std::uint32_t state = m_nState;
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
    m_nState = state;
}

void CRandom::NextBlock(std::uint16_t* pOut, std::size_t nCount)
{
    std::uint32_t state = m_nState;
    std::size_t i = 0;
#if defined(__SSE2__)
    if (nCount >= kWideLanes) {
        // 32 consecutive states in four vectors of eight 16-bit lane pairs
        // (high and low halves); each step moves every lane 32 states on,
        // s * A32 + C32 (mod 2^32) from 16 x 16-bit products. Four
        // independent vectors keep the multiplier busy.
        alignas(16) std::uint16_t hi[kWideLanes];
        alignas(16) std::uint16_t lo[kWideLanes];
        for (std::size_t j = 0; j < kWideLanes; ++j) {
            const std::uint32_t s = state * kWideJump.a[j] + kWideJump.c[j];
            hi[j] = static_cast<std::uint16_t>(s >> 16);
            lo[j] = static_cast<std::uint16_t>(s);
        }
        auto load = [](const std::uint16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
        __m128i hi0 = load(hi), hi1 = load(hi + 8), hi2 = load(hi + 16), hi3 = load(hi + 24);
        __m128i lo0 = load(lo), lo1 = load(lo + 8), lo2 = load(lo + 16), lo3 = load(lo + 24);
        const std::uint32_t a = kWideJump.a[kWideLanes - 1];
        const std::uint32_t c = kWideJump.c[kWideLanes - 1];
        const __m128i aLo = _mm_set1_epi16(static_cast<short>(a & 0xFFFF));
        const __m128i aHi = _mm_set1_epi16(static_cast<short>(a >> 16));
        const __m128i cLo = _mm_set1_epi16(static_cast<short>(c & 0xFFFF));
        const __m128i cHiPlus1 = _mm_set1_epi16(static_cast<short>((c >> 16) + 1));
        const __m128i draw = _mm_set1_epi16(0x7FFF);
        auto step = [&](__m128i& vHi, __m128i& vLo) {
            const __m128i pLo = _mm_mullo_epi16(vLo, aLo);
            const __m128i pHi = _mm_mulhi_epu16(vLo, aLo);
            const __m128i newLo = _mm_add_epi16(pLo, cLo);
            // All ones where pLo + cLo did not carry (the saturating and the
            // wrapping sums agree), 0 where it did: carry = that + 1.
            const __m128i noCarry = _mm_cmpeq_epi16(_mm_adds_epu16(pLo, cLo), newLo);
            __m128i newHi = _mm_add_epi16(_mm_mullo_epi16(vHi, aLo), _mm_mullo_epi16(vLo, aHi));
            newHi = _mm_add_epi16(newHi, _mm_add_epi16(pHi, cHiPlus1));
            vHi = _mm_add_epi16(newHi, noCarry);
            vLo = newLo;
        };
        auto store = [&](std::size_t nAt, __m128i vHi) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + nAt), _mm_and_si128(vHi, draw));
        };
        for (;;) {
            store(i, hi0);
            store(i + 8, hi1);
            store(i + 16, hi2);
            store(i + 24, hi3);
            i += kWideLanes;
            if (i + kWideLanes > nCount)
                break;
            step(hi0, lo0);
            step(hi1, lo1);
            step(hi2, lo2);
            step(hi3, lo3);
        }
        // The state of the last draw written.
        _mm_store_si128(reinterpret_cast<__m128i*>(hi), hi3);
        _mm_store_si128(reinterpret_cast<__m128i*>(lo), lo3);
        state = static_cast<std::uint32_t>(hi[7]) << 16 | lo[7];
    }
#endif
    for (; i < nCount; ++i) {
        state = state * kMultiplier + kIncrement;
        pOut[i] = static_cast<std::uint16_t>((state >> 16) & 0x7FFF);
    }
    m_nState = state;
}
