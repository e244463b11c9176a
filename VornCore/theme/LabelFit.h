#pragma once
// Fitting a label to the width of its text frame, with a caller-supplied measure of a text's width.
// Characters are user-perceived characters.
#include <functional>
#include <string>

namespace vorn::LabelFit {

using Measure = std::function<double(const std::string& text)>;

// Unchanged when it fits; otherwise cut until the text and "…" fit (down to one character) and "…" appended.
std::string ellipsis(const std::string& text, double width, const Measure& measure);
// Last characters dropped until it fits (down to one character); no ellipsis.
std::string trim(const std::string& text, double width, const Measure& measure);

}  // namespace vorn::LabelFit
