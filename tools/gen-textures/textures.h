// The two relief textures. Both are grey (red = green = blue) and wrap
// seamlessly in both directions; 119 is the flat, nearly neutral level.
#pragma once

#include "tools/gen-common/picture.h"

gen::CPicture MakeJigsawTexture(int nWidth, int nHeight);
gen::CPicture MakeStoneWallTexture(int nWidth, int nHeight);
