#pragma once
// Fits a title into a width: shrinks the font size step by step down to a floor and, when that is
// not enough, cuts the title with an ellipsis. The caller measures text, so this stays free of any
// drawing system.
#include <functional>
#include <string>

namespace vorn::TitleFit {

struct Result {
    std::string text;
    double size = 0;
    bool elided() const;  // the text ends with "…"
    friend bool operator==(const Result&, const Result&) = default;
};

// Width of `text` drawn at font size `size`.
using Measure = std::function<double(const std::string& text, double size)>;

Result fit(const std::string& title, double width, double maxSize, double floor, double step, const Measure& measure);

}  // namespace vorn::TitleFit
