// Filter lists and pattern matching for the open-file dialog.
#include "platform/dialogs/filefilter.h"

namespace {

// Folds only A to Z. Other bytes, such as those of a UTF-8 letter, pass through unchanged and must
// match exactly.
char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Keeps empty parts, so "a;;b" gives "a", "" and "b", and an empty string gives one empty part.
CStringArray Split(const CString& str, char chSeparator)
{
    CStringArray parts;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = str.find(chSeparator, i);
        parts.push_back(str.substr(i, j == CString::npos ? CString::npos : j - i));
        if (j == CString::npos) {
            return parts;
        }
        i = j + 1;
    }
}

} // namespace

std::vector<CFileFilter> ParseFileFilter(const CString& strFilter)
{
    std::vector<CFileFilter> filters;
    // Without a double bar nEnd is npos, and substr then takes the whole string.
    const std::size_t nEnd = strFilter.find("||");
    const CStringArray fields = Split(strFilter.substr(0, nEnd), '|');
    // Steps by pairs; the test on i + 1 drops a last description that has no partner.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        CFileFilter filter;
        filter.m_strDescription = fields[i];
        for (const CString& strPattern : Split(fields[i + 1], ';')) {
            if (!strPattern.empty()) {
                filter.m_patterns.push_back(strPattern);
            }
        }
        // A pair such as "None|;" has no usable pattern and is left out.
        if (!filter.m_patterns.empty()) {
            filters.push_back(filter);
        }
    }
    return filters;
}

bool MatchFilePattern(const CString& strPattern, const CString& strName)
{
    if (strPattern == "*.*") {
        return true;
    }
    // Greedy match with one back-tracking point: the last '*' seen.
    std::size_t p = 0, n = 0, nStar = CString::npos, nStarName = 0;
    while (n < strName.size()) {
        if (p < strPattern.size() && strPattern[p] == '*') {
            nStar = p++;
            nStarName = n;
        } else if (p < strPattern.size() && (strPattern[p] == '?' || Fold(strPattern[p]) == Fold(strName[n]))) {
            ++p;
            ++n;
        } else if (nStar != CString::npos) {
            // On a mismatch the last '*' takes one more character and the rest is tried again. For
            // "*.bmp" on "a.b.bmp" the first dot leads to a mismatch at 'm', so the name restarts
            // at 2, then 3, where ".bmp" fits.
            p = nStar + 1;
            n = ++nStarName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest.
    while (p < strPattern.size() && strPattern[p] == '*') {
        ++p;
    }
    return p == strPattern.size();
}

bool MatchFileFilter(const CFileFilter& filter, const CString& strName)
{
    for (const CString& strPattern : filter.m_patterns) {
        if (MatchFilePattern(strPattern, strName)) {
            return true;
        }
    }
    return false;
}
