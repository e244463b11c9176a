#pragma once
// The label layers of pills and rail legends: upper-cased text fitted to its frame (with an
// ellipsis, or trimmed), truncated at the end, at the view's contents scale.
#include <memory>
#include <string>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/DOVARConsoleView.h"

namespace vorn::SkinLabel {

enum class Fit { ellipsis, trim };

// Adds the label to the view's layer and returns it.
std::shared_ptr<TextLayer> add(DOVARConsoleView& view, const std::string& text, const Rect& frame,
                               const TextAttributes& attributes, TextAlignment align, Fit fit);

}  // namespace vorn::SkinLabel
