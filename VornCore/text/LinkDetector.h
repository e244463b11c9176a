#pragma once
// A small link detector in the manner of the platform's data detector: scheme-led web, file-transfer
// and mail links, and bare "www." hosts (completed with "http://"), each with its range in UTF-16
// code units. It finds candidates generously; callers decide which count.
#include <optional>
#include <string_view>
#include <vector>

#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/Url.h"

namespace vorn::LinkDetector {

struct Detected {
    IcuRegex::Range range;
    std::optional<Url> url;  // none when the matched text does not make a URL
};

std::vector<Detected> detect(std::u16string_view text);

}  // namespace vorn::LinkDetector
