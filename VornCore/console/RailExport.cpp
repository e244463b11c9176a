#include "VornCore/console/RailExport.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "VornCore/text/SlashEscapedJson.h"

namespace vorn::RailExport {

namespace {
// Truncated toward zero; a value that is not a finite number within range is written as 0.
long long whole(double v) {
    if (!std::isfinite(v) || std::abs(v) > 9e15) return 0;
    long long t = static_cast<long long>(std::trunc(v));
    return t;
}

nlohmann::json box(const Rect& r) {
    return nlohmann::json{{"h", whole(r.h)}, {"w", whole(r.w)}, {"x", whole(r.x)}, {"y", whole(r.y)}};
}

}  // namespace

std::string json(const std::vector<Row>& rows, const Rect& cog) {
    nlohmann::json list = nlohmann::json::array();
    for (const Row& r : rows) {
        nlohmann::json o = box(r.rect);
        o["bundle"] = r.bundle.value_or("");
        o["exempt"] = r.exempt;
        o["floating"] = r.floating;
        o["focused"] = r.focused;
        o["id"] = r.id;
        o["name"] = r.name;
        list.push_back(std::move(o));
    }
    nlohmann::json doc{{"cog", box(cog)}, {"rows", std::move(list)}};
    // Invalid UTF-8 in a name is replaced rather than failing the whole export.
    return slashEscapedJson(doc);
}

}  // namespace vorn::RailExport
