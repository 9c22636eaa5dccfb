// libFuzzer target for the registry's text form: any bytes parse without
// harm, and what is written back parses to the same tree and the same text.
#include "platform/registry/reg_text.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Same(const CRegKeyNode& a, const CRegKeyNode& b)
{
    if (a.GetName() != b.GetName() || a.GetValues().size() != b.GetValues().size() ||
        a.GetSubkeys().size() != b.GetSubkeys().size())
        return false;
    for (size_t i = 0; i < a.GetValues().size(); ++i) {
        const auto& x = a.GetValues()[i];
        const auto& y = b.GetValues()[i];
        if (x.m_strName != y.m_strName || x.m_dwType != y.m_dwType || x.m_data != y.m_data)
            return false;
    }
    for (size_t i = 0; i < a.GetSubkeys().size(); ++i)
        if (!Same(*a.GetSubkeys()[i], *b.GetSubkeys()[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<CRegTextProblem> problems;
    auto pTree = ParseRegistryText(text, "HKEY_CURRENT_USER", problems);
    CString out = FormatRegistryText(*pTree);
    std::vector<CRegTextProblem> problems2;
    auto pBack = ParseRegistryText(out, "HKEY_CURRENT_USER", problems2);
    if (!problems2.empty() || !Same(*pTree, *pBack) || FormatRegistryText(*pBack) != out) {
        fprintf(stderr, "ROUNDTRIP MISMATCH\n%s\n", out.c_str());
        abort();
    }
    return 0;
}
