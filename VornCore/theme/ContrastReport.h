#pragma once
// The contrast command's report: the audit of the current palette, or of every built-in palette
// when the first word is exactly "all", as one JSON object with the findings and the fills below AA.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "VornCore/theme/ContrastAudit.h"

namespace vorn::ContrastAudit {

struct Report {
    bool ok = true;
    int code = 0;  // 0, or 3 when there is at least one finding
    nlohmann::json data;
};

Report cli(const std::vector<std::string>& args, const Palette& current, const std::vector<Palette>& builtIn);

}  // namespace vorn::ContrastAudit
