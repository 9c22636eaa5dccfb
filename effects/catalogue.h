// The show's catalogue of effects: the nine configured, named effects in
// the order their slides come up for every picture.
#pragma once

#include "effects/effect.h"

#include <memory>
#include <vector>

// Textures, page curl and edge masks find their artwork in the current
// resource module (AfxSetResourceHandle), so set it before calling this.
// Captions, in order: "Jigsaw Puzzle", "Mural", "Page Curl", "Circle Swirl",
// "Paint Stroke", "Antique", "Color Quadrants", "Impressionism",
// "Colored Chalk".
std::vector<std::unique_ptr<CEffect>> CreateEffectCatalogue();

constexpr int kEffectCatalogueSize = 9;
