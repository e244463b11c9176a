#pragma once
// Fits a title into a width: shrinks the font size step by step down to a floor and, when that is not
// enough, cuts the title at a user-perceived character and ends it with "…". The caller measures, so
// this stays free of any drawing system.
#include <functional>
#include <string>
#include <string_view>

namespace vorn::TitleFitting {

struct Result {
    std::string text;  // the text to draw
    double size = 0;   // the font size to draw it at
    // The text ends with "…".
    bool elided() const;
    bool operator==(const Result&) const = default;
};

// The width of a text drawn at a font size.
using Measure = std::function<double(std::string_view text, double size)>;

// Sizes tried: maxSize, maxSize − step, … down to floor. A step of 0 or less tries maxSize only.
Result fit(std::string_view title, double width, double maxSize, double floor, double step, const Measure& measure);

}  // namespace vorn::TitleFitting
