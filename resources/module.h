// The saver's own resource module: textures, edge masks, the slide sound
// and the demo pictures, embedded in the executable.
#pragma once

#include "platform/resources/resource.h"

HINSTANCE GetPixsavModule();
