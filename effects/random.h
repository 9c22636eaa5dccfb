// The random source the randomised effects draw from: a linear congruential
// generator whose exact sequence is part of each effect's result. Each
// application owns one, so effects running at once never share a state.
#pragma once

#include <cstddef>
#include <cstdint>

// state = state * 214013 + 2531011 (mod 2^32); result = (state >> 16) & 0x7FFF.
class CRandom {
public:
    explicit CRandom(unsigned int seed = 1) : m_nState(seed) {}

    void Seed(unsigned int seed) { m_nState = seed; }
    int Next() // 0 .. 32767
    {
        m_nState = m_nState * kMultiplier + kIncrement;
        return static_cast<int>((m_nState >> 16) & 0x7FFF);
    }
    // The next nCount results, exactly as nCount calls of Next give them.
    void NextBlock(int* pOut, std::size_t nCount);
    void NextBlock(std::uint16_t* pOut, std::size_t nCount);
    // Moves on as nCount calls of Next would, in O(log nCount) steps: where a
    // band of a picture starts drawing.
    void Skip(std::uint64_t nCount);
    // The first two results of each of nGroups groups of nGroupDraws (at
    // least 2) consecutive draws, two per group into pOut, moving on as
    // nGroups x nGroupDraws calls of Next would: where a row of dabs lands
    // without making the draws that colour them.
    void NextLeads(std::size_t nGroups, int nGroupDraws, int* pOut);

    static constexpr std::uint32_t kMultiplier = 214013u;
    static constexpr std::uint32_t kIncrement = 2531011u;

private:
    std::uint32_t m_nState;
};
