// The pull-chain switch click: a sharp snap with two decaying metallic
// resonances, a short rattle of the chain and a softer click as it swings
// back. Deterministic: the same bytes on every run.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kClickSampleRate = 22050;
constexpr int kClickSampleCount = 6857; // about 0.311 s

// 16-bit mono samples.
std::vector<std::int16_t> MakeClickSamples();
// A complete RIFF wave file of those samples (44-byte header).
std::vector<std::uint8_t> MakeClickWave();
