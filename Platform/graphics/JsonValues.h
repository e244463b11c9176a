#pragma once
// JSON forms of graphics values for layer-tree dumps: numbers rounded to 1/10000 so that dumps
// compare exactly, rectangles as [x, y, width, height], colours as "#RRGGBBAA".
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "Platform/graphics/AnimValue.h"

namespace vorn::graphics_json {

double num(double v);
nlohmann::json of(CGPoint p);
nlohmann::json of(CGSize s);
nlohmann::json of(const CGRect& r);
nlohmann::json of(const AffineTransform& t);
nlohmann::json of(const std::optional<Color>& c);
nlohmann::json of(const Path& p);
nlohmann::json of(const AnimValue& v);

}  // namespace vorn::graphics_json
