// The committed slide sound is what the generator makes, byte for byte, and
// keeps the shape of a clean click: the format and length the saver expects,
// no offset, no clipping, silent at the end.
#include "tools/gen-sound/click.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(ClickSoundTest, TheCommittedFileIsTheGeneratorsOutput)
{
    std::ifstream file(PIXSAV_WAVE_132, std::ios::binary);
    ASSERT_TRUE(file) << PIXSAV_WAVE_132;
    const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(committed, MakeClickWave()) << "run pixsav-gen-sound resources/wave-132.wav";
}

TEST(ClickSoundTest, IsAShortCleanMonoClick)
{
    const std::vector<std::uint8_t> wave = MakeClickWave();
    ASSERT_EQ(wave.size(), 13758u);
    auto u16 = [&](std::size_t i) { return unsigned(wave[i] | wave[i + 1] << 8); };
    auto u32 = [&](std::size_t i) { return u16(i) | u16(i + 2) << 16; };
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), wave.size() - 8);
    EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u); // PCM
    EXPECT_EQ(u16(22), 1u); // mono
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(u32(40), 13714u);

    const std::vector<std::int16_t> s = MakeClickSamples();
    long long nSum = 0;
    int nPeak = 0;
    int nPeakAt = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        nSum += s[i];
        if (std::abs(s[i]) > nPeak) {
            nPeak = std::abs(s[i]);
            nPeakAt = int(i);
        }
    }
    EXPECT_LT(std::llabs(nSum) / (long long)s.size(), 16) << "offset";
    EXPECT_LT(nPeak, 32767) << "clipped";
    EXPECT_GT(nPeak, 16000) << "too quiet";
    EXPECT_LT(nPeakAt, 22050 / 50) << "the snap comes first, within 20 ms";
    EXPECT_EQ(s.back(), 0);
}

} // namespace
