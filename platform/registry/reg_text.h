// The registry editor's export format ("REGEDIT4"), read and written for one
// root: sections name keys by their full path, lines below them hold values.
#pragma once

#include "platform/registry/reg_tree.h"

#include <memory>
#include <string_view>

struct CRegTextProblem {
    int m_nLine = 0; // 1-based line of the file
    CString m_strReason;
};

// Reads what can be read: a line that does not parse is skipped and listed in
// problems; the rest of the file still loads. The returned root is named
// rootName, and sections for any other root are skipped as problems.
std::unique_ptr<CRegKeyNode> ParseRegistryText(std::string_view text, std::string_view rootName,
                                               std::vector<CRegTextProblem>& problems);

// Writes every key (empty ones too) and value so that parsing the result
// gives back the same names, types and bytes.
CString FormatRegistryText(const CRegKeyNode& root);

// Names the text form can carry: no line breaks, and key names are neither
// empty nor contain a backslash.
bool IsStorableValueName(std::string_view name);
bool IsStorableKeyName(std::string_view name);
