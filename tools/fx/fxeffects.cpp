// The effects the tool can run. Only "none" so far: the catalogue's effects
// join here, looked up by caption or index.
#include "tools/fx/fxeffects.h"

std::vector<CFxEffectEntry> ListFxEffects()
{
    return {};
}

BOOL FindFxEffect(const CString& strName, std::unique_ptr<CEffect>& rpEffect)
{
    rpEffect.reset();
    return strName == "none" ? TRUE : FALSE;
}
