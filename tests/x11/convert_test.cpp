// The frame buffer's conversion into the x8r8g8b8 image: every row length
// around the 16-pixel steps, at every byte alignment, against the rule
// blue | green << 8 | red << 16.
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/x11/x11image.h"

#include <cstdint>
#include <vector>

namespace {

TEST(ConvertRowTest, EveryLengthAndAlignmentGivesTheRuleWords)
{
    std::vector<BYTE> bytes(3 * 80 + 16);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 37 + 11);
    for (int nOffset = 0; nOffset < 4; ++nOffset)
        for (int n = 0; n <= 70; ++n) {
            std::vector<std::uint32_t> words(n + 1, 0xDEADBEEF);
            const BYTE* pSrc = bytes.data() + nOffset;
            ConvertBgrRowToX8r8g8b8(pSrc, words.data(), n);
            for (int x = 0; x < n; ++x) {
                const BYTE* p = pSrc + 3 * x;
                ASSERT_EQ(words[x], std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16)
                    << "length " << n << ", offset " << nOffset << ", pixel " << x;
            }
            EXPECT_EQ(words[n], 0xDEADBEEFu) << "written past the row, length " << n;
        }
}

} // namespace
