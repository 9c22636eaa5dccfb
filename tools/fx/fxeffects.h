// The effects the tool can run, found by catalogue caption or index, and
// the list it prints for --list.
#pragma once

#include "effects/effect.h"
#include "platform/types/wintypes.h"

#include <memory>
#include <vector>

struct CFxEffectEntry {
    int nIndex;
    CString strCaption;
};

// The catalogue in slide order, one entry per effect. The resource module
// must be current (the edge masks' captions come from their resources).
std::vector<CFxEffectEntry> ListFxEffects();

// strName is a caption (any case), an index 0..8 or "none". TRUE when it
// names something; rpEffect is then the catalogue's effect, configured as
// the show configures it, or empty for "none".
BOOL FindFxEffect(const CString& strName, std::unique_ptr<CEffect>& rpEffect);
