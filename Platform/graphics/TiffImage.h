#pragma once
// TIFF pictures (the type a screenshot or a picture dragged out of many programs travels as): the
// first page decoded into an Image. Bad or oversized input is a refusal, never a crash.
#include <string>

#include "Platform/graphics/Image.h"
#include "VornCore/Result.h"

namespace vorn::TiffImage {

// Whether the bytes start like a TIFF file (either byte order, classic or big).
bool looksLikeTIFF(const std::string& bytes);
Result<Image, std::string> decode(const std::string& bytes);

}  // namespace vorn::TiffImage
