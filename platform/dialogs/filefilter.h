// The open-file dialog's filter list, "Description|pattern|...||": pairs
// of a description and its patterns (several separated by ';'), ended by a
// double bar. Patterns match file names without regard to case, so
// photo.BMP shows under *.bmp.
#pragma once

#include "platform/types/wintypes.h"

#include <vector>

struct CFileFilter {
    CString m_strDescription;
    CStringArray m_patterns;
};

// The pairs in order. A description without a pattern after it, or
// anything after the double bar, is not part of the list.
std::vector<CFileFilter> ParseFileFilter(const CString& strFilter);

// '*' any run of characters, '?' one character, ASCII letters compared
// without case; "*.*" matches every name, with or without a dot.
bool MatchFilePattern(const CString& strPattern, const CString& strName);
bool MatchFileFilter(const CFileFilter& filter, const CString& strName);
