// A decoded photo as the saver's 24-bit picture.
#pragma once

#include "image/image.h"
#include "photo/photodecoder.h"

#include <memory>

// The picture of the pixels (bottom row first, blue-green-red); the pixels
// are freed. Null without memory for it.
std::unique_ptr<CImage> MakePhotoPicture(CPhotoPixels& pixels);
