#pragma once
// The icon shown for an application that has none: a rounded tile in a colour derived from the
// name, with the name's first letter in white. The same name always gives the same icon.
#include <string>

#include "Platform/graphics/Image.h"

namespace vorn {

Image placeholderAppIcon(const std::string& appName, double pointSize = 64, double scale = 2);

// An application's icon drawn from its colour and name: a flat rounded plate in `plate` with the
// name's first letter in white (black on a light plate).
Image letterAppIcon(const std::string& appName, const Color& plate, double pointSize = 128, double scale = 2);

}  // namespace vorn
