#pragma once
// JSON forms of graphics values for layer-tree dumps: numbers rounded to 1/10000 so that dumps
// compare exactly, rectangles as [x, y, width, height], colours as "#RRGGBBAA".
#include <nlohmann/json.hpp>
#include <optional>

#include "Platform/graphics/AnimValue.h"

namespace vorn::graphics_json {

double num(double v);
nlohmann::json of(Point p);
nlohmann::json of(Size s);
nlohmann::json of(const Rect& r);
nlohmann::json of(const AffineTransform& t);
nlohmann::json of(const std::optional<Color>& c);
nlohmann::json of(const Path& p);
nlohmann::json of(const AnimValue& v);

}  // namespace vorn::graphics_json
