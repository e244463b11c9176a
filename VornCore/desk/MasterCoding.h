#pragma once
// The master-centre settings as both desk files write them: the state file names centre windows by
// id, a tile profile by leaf position; everything else is the same. Included by the two codecs only.
#include <nlohmann/json.hpp>

#include "VornCore/desk/DeskJson.h"

namespace vorn::DeskJson {

template <class Master>
nlohmann::json encodeMaster(const Master& m) {
    nlohmann::json out = nlohmann::json::object();
    out["leftFrac"] = m.leftFrac;
    out["rightFrac"] = m.rightFrac;
    out["centre"] = m.centre;
    out["weights"] = m.weights;
    out["stacked"] = m.stacked;
    if (m.shape) out["shape"] = *m.shape;
    return out;
}

// `readCentre` reads one entry of "centre" (a window id or a position).
template <class Master, class ReadCentre>
Result<Master, Error> decodeMaster(const nlohmann::json& j, const std::string& where, ReadCentre readCentre) {
    Master m;
    const nlohmann::json* v = nullptr;
    DESK_TRY(v, required(j, "leftFrac", where));
    DESK_TRY(m.leftFrac, number(*v, where + ".leftFrac"));
    DESK_TRY(v, required(j, "rightFrac", where));
    DESK_TRY(m.rightFrac, number(*v, where + ".rightFrac"));
    DESK_TRY(v, required(j, "centre", where));
    if (!v->is_array()) return unexpected(where + ".centre is not an array");
    for (const auto& c : *v) {
        typename decltype(m.centre)::value_type entry{};
        DESK_TRY(entry, readCentre(c, where + ".centre[]"));
        m.centre.push_back(entry);
    }
    DESK_TRY(v, required(j, "weights", where));
    DESK_TRY(m.weights, numberMap(*v, where + ".weights"));
    DESK_TRY(v, required(j, "stacked", where));
    DESK_TRY(m.stacked, boolean(*v, where + ".stacked"));
    if (const nlohmann::json* s = member(j, "shape")) DESK_TRY(m.shape, text(*s, where + ".shape"));
    return m;
}

}  // namespace vorn::DeskJson
