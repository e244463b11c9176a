#pragma once
// The rail export: the rows of a console's window list and its cog rectangle as one compact JSON
// object with sorted keys, for programs outside the application.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::RailExport {

struct Row {
    Rect rect;
    uint32_t id = 0;
    std::string name;
    std::optional<std::string> bundle;
    bool exempt = false;
    bool floating = false;
    bool focused = false;
};

// {"cog":{"h":…,"w":…,"x":…,"y":…},"rows":[…]}: whole numbers truncated toward zero, "/" as "\/".
std::string json(const std::vector<Row>& rows, const Rect& cog);

}  // namespace vorn::RailExport
