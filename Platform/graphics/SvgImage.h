#pragma once
// SVG pictures drawn with librsvg into a bitmap at their intrinsic size (held within a bound, so a
// picture declaring a huge size cannot take the memory). No network: external references are not
// fetched.
#include <string>

#include "Platform/graphics/Image.h"
#include "VornCore/Result.h"

namespace vorn::SvgImage {

inline constexpr double maxSide = 4096;

Result<Image, std::string> decode(const std::string& bytes, double scale = 2);

}  // namespace vorn::SvgImage
