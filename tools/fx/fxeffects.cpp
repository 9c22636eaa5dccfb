// The tool's effects are the show's catalogue objects.
#include "tools/fx/fxeffects.h"

#include "effects/catalogue.h"

#include <cctype>

namespace {

// Finds an effect by scanning a freshly built catalogue from the front until an entry's position
// or caption matches the given name. The listing numbers entries by the same position, so an index
// it prints is one the lookup accepts. Each call builds its own catalogue, so the two functions
// share no state and the lookup can move its match out.
bool SameCaseless(const CString& a, const CString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// -1 unless strName is a plain decimal index.
int ParseIndex(const CString& strName)
{
    // At most three digits keep n within 999, so the sum cannot overflow; "007" gives 7 and "1000"
    // is refused.
    if (strName.empty() || strName.size() > 3)
        return -1;
    int n = 0;
    for (char c : strName) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::vector<CFxEffectEntry> ListFxEffects()
{
    std::vector<CFxEffectEntry> entries;
    const auto catalogue = CreateEffectCatalogue();
    for (size_t i = 0; i < catalogue.size(); ++i)
        entries.push_back({static_cast<int>(i), catalogue[i]->GetName()});
    return entries;
}

BOOL FindFxEffect(const CString& strName, std::unique_ptr<CEffect>& rpEffect)
{
    // Emptied first, so both "none" and a failed search leave no earlier effect behind; only the
    // return value tells them apart.
    rpEffect.reset();
    if (strName == "none")
        return TRUE;
    auto catalogue = CreateEffectCatalogue();
    const int nIndex = ParseIndex(strName);
    for (size_t i = 0; i < catalogue.size(); ++i) {
        // For a name that is no number nIndex is -1, which no position equals, so only the caption
        // can match.
        if (static_cast<int>(i) == nIndex || SameCaseless(catalogue[i]->GetName(), strName)) {
            rpEffect = std::move(catalogue[i]);
            return TRUE;
        }
    }
    return FALSE;
}
