// The effects the tool can run, found by catalogue name or index, and the
// list it prints for --list.
#pragma once

#include "effects/effect.h"
#include "platform/types/wintypes.h"

#include <memory>
#include <vector>

struct CFxEffectEntry {
    int nIndex;
    CString strCaption;
};

// The catalogue in slide order, one entry per effect.
std::vector<CFxEffectEntry> ListFxEffects();

// strName is a caption, an index or "none". TRUE when it names something;
// rpEffect is then the effect to apply, or empty for "none".
BOOL FindFxEffect(const CString& strName, std::unique_ptr<CEffect>& rpEffect);
