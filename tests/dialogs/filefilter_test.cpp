// The open-file dialog's filter lists and their case-blind patterns.
#include "platform/dialogs/filefilter.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of cases through the filter code: one splits lists of description and pattern pairs,
// the other matches file names against single patterns. The two halves are tested apart, so the
// filter used for matching at the end is built by hand and not parsed.
TEST(FileFilter, ListsSplitIntoDescriptionsAndPatterns)
{
    const struct {
        const char* pszFilter;
        std::vector<std::pair<CString, CStringArray>> expected;
    } cases[] = {
        {"Windows Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*||",
         {{"Windows Bitmaps (*.bmp)", {"*.bmp"}}, {"All files (*.*)", {"*.*"}}}},
        {"Pictures|*.bmp;*.dib||Ignored|*.x||", {{"Pictures", {"*.bmp", "*.dib"}}}},
        {"Odd|*.a|Dangling||", {{"Odd", {"*.a"}}}},
        {"No end|*.a", {{"No end", {"*.a"}}}},
        {"Empty||", {}},
        {"", {}},
    };
    // A double bar ends the list, so what follows it is ignored, while a list without one is read
    // to its end. A description with no pattern after it is dropped.
    for (const auto& c : cases) {
        std::vector<CFileFilter> filters = ParseFileFilter(c.pszFilter);
        ASSERT_EQ(filters.size(), c.expected.size()) << c.pszFilter;
        for (std::size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].m_strDescription, c.expected[i].first) << c.pszFilter;
            EXPECT_EQ(filters[i].m_patterns, c.expected[i].second) << c.pszFilter;
        }
    }
}

TEST(FileFilter, PatternsMatchWithoutRegardToCase)
{
    const struct {
        const char* pszPattern;
        const char* pszName;
        bool bMatches;
    } cases[] = {
        {"*.bmp", "photo.bmp", true},
        {"*.bmp", "photo.BMP", true},
        {"*.BMP", "photo.bmp", true},
        {"*.bmp", "photo.bmp.jpg", false},
        {"*.bmp", "photo", false},
        {"*.bmp", ".bmp", true},
        {"*.mid", "theme.MiD", true},
        {"*.*", "README", true}, // every name, with a dot or without
        {"*.*", "a.b", true},
        {"p?oto.*mp", "PHOTO.bmp", true},
        {"p?oto.*mp", "poto.bmp", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b", "xxaxxbxxc", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
    };
    // A star may stand for nothing, so .bmp fits *.bmp, while a question mark needs one character:
    // p?oto does not fit poto. The pattern must cover the whole name, so *a*b fails on a name
    // ending in c.
    for (const auto& c : cases)
        EXPECT_EQ(MatchFilePattern(c.pszPattern, c.pszName), c.bMatches) << c.pszPattern << " " << c.pszName;
    // A filter accepts a name as soon as one of its patterns does.
    const CFileFilter both{"Pictures", {"*.bmp", "*.dib"}};
    EXPECT_TRUE(MatchFileFilter(both, "x.DIB"));
    EXPECT_FALSE(MatchFileFilter(both, "x.png"));
}

} // namespace
