// The contact sheet: one picture's nine slides side by side, three by three,
// each processed picture scaled into its cell with its caption under it.
#pragma once

#include "image/image.h"
#include "platform/types/wintypes.h"

#include <vector>

// pictures and captions in slide order; the sheet is made anew.
void BuildContactSheet(const std::vector<const CImage*>& pictures, const CStringArray& captions, CImage& sheet);
