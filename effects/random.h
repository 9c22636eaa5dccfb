// The process-wide random source every randomised effect draws from: a
// linear congruential generator whose exact sequence is part of each
// effect's result.
#pragma once

#include <cstddef>
#include <cstdint>

// state = state * 214013 + 2531011 (mod 2^32); result = (state >> 16) & 0x7FFF.
void SeedRandom(unsigned int seed);
int NextRandom(); // 0 .. 32767
// The next nCount results, exactly as nCount calls of NextRandom give them.
void NextRandomBlock(int* pOut, std::size_t nCount);
void NextRandomBlock(std::uint16_t* pOut, std::size_t nCount);
