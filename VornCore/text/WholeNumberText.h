#pragma once
// A number written rounded to a whole one, exactly as fmt's "{:.0f}" writes it: halves to the even
// neighbour, "-0" for a negative number that rounds to nought, "nan" and "inf" as they are. The
// read-outs write several every second, and a float format costs many times an integer one.
#include <string>

namespace vorn {

std::string wholeNumberText(double value);

}  // namespace vorn
