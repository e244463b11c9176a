/*
 * Converts the desk state record to JSON text and back. Encoding builds a json tree, refuses it
 * when hasNonFinite finds a bad number, and only then dumps it. Decoding parses without exceptions
 * and reads the members in a fixed order; DESK_TRY returns the first error from whichever helper
 * met it, so the caller gets a complete record or an error text, not a half-filled record. The two
 * directions must stay in step: a member that decoding requires has to be written unconditionally
 * by encoding.
 */
#include "VornCore/desk/PersistedStateCoding.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "VornCore/desk/DeskJson.h"
#include "VornCore/desk/MasterCoding.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "VornCore/layout/DwindleSnapshotCoding.h"

namespace vorn {

using json = nlohmann::json;
using namespace DeskJson;

namespace {

// The tree is left out for an empty workspace; decodeSpace reads its absence as none.
json encodeSpace(const PersistedState::SpaceLayout& s) {
    json out = json::object();
    out["layout"] = s.layout;
    if (s.tree) out["tree"] = encodeSnapshot(*s.tree);
    out["master"] = encodeMaster(s.master);
    return out;
}

// Keeps the order and the duplicates of the array; one entry that is not a window id fails the
// whole list.
Result<std::vector<uint32_t>, Error> idList(const json& v, const std::string& what) {
    if (!v.is_array()) return unexpected(what + " is not an array");
    std::vector<uint32_t> out;
    for (const auto& item : v) {
        uint32_t id = 0;
        DESK_TRY(id, windowId(item, what + "[]"));
        out.push_back(id);
    }
    return out;
}

// A member name that is a window id in decimal.
Result<uint32_t, Error> idKey(const std::string& key, const std::string& what) {
    uint32_t id = 0;
    const char* end = key.data() + key.size();
    auto [ptr, ec] = std::from_chars(key.data(), end, id);
    // Testing ptr against end refuses trailing characters, so "12a" fails although from_chars read
    // 12. "4294967296" fails through ec as out of range, and from_chars takes no sign or leading
    // space for an unsigned type.
    if (key.empty() || ec != std::errc() || ptr != end) return unexpected(what + " is not a window id: " + key);
    return id;
}

// JSON member names must be strings, so each id becomes decimal text, which idKey turns back into
// a number.
json encodeFloatPlaces(const std::map<uint32_t, PersistedState::FloatPlace>& places) {
    json out = json::object();
    for (const auto& [id, place] : places) {
        json pj = {{"workspace", place.workspace}};
        if (place.home) pj["home"] = *place.home;
        out[std::to_string(id)] = std::move(pj);
    }
    return out;
}

Result<std::map<uint32_t, PersistedState::FloatPlace>, Error> decodeFloatPlaces(const json& v) {
    const std::string where = "state.floatPlaces";
    if (!v.is_object()) return unexpected(where + " is not an object");
    std::map<uint32_t, PersistedState::FloatPlace> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        uint32_t id = 0;
        DESK_TRY(id, idKey(it.key(), where));
        const std::string at = where + "." + it.key();
        if (!it.value().is_object()) return unexpected(at + " is not an object");
        PersistedState::FloatPlace place;
        const json* w = nullptr;
        DESK_TRY(w, required(it.value(), "workspace", at));
        DESK_TRY(place.workspace, wholeNumber(*w, at + ".workspace"));
        if (const json* home = member(it.value(), "home")) {
            // The length is checked before the values are read, so a stored `home` holds exactly
            // four numbers.
            if (!home->is_array() || home->size() != 4) return unexpected(at + ".home is not [x, y, width, height]");
            std::vector<double> frame;
            for (const auto& n : *home) {
                double d = 0;
                DESK_TRY(d, number(n, at + ".home"));
                frame.push_back(d);
            }
            place.home = std::move(frame);
        }
        // Names such as "7" and "007" give the same id; the one later in iteration order wins.
        out[id] = std::move(place);
    }
    return out;
}

// Three outcomes: a missing or null member gives an empty optional, a readable one gives the
// snapshot, and an unreadable one gives decodeSnapshot's error as it stands, with no path added.
Result<std::optional<DwindleTree::Snapshot>, Error> decodeTree(const json& j, const char* key) {
    const json* t = member(j, key);
    if (!t) return std::optional<DwindleTree::Snapshot>();
    auto decoded = decodeSnapshot(*t);
    if (!decoded) return unexpected(decoded.error());
    return std::optional<DwindleTree::Snapshot>(std::move(*decoded));
}

Result<PersistedState::SpaceLayout, Error> decodeSpace(const json& j, const std::string& where) {
    PersistedState::SpaceLayout s;
    const json* v = nullptr;
    DESK_TRY(v, required(j, "layout", where));
    DESK_TRY(s.layout, text(*v, where + ".layout"));
    DESK_TRY(s.tree, decodeTree(j, "tree"));
    DESK_TRY(v, required(j, "master", where));
    // windowId is passed as the centre reader because the state names centre windows by id; its
    // errors carry a path ending in ".master.centre[]".
    DESK_TRY(s.master, decodeMaster<PersistedState::Master>(*v, where + ".master", windowId));
    return s;
}

// The display's own layout and master are required even when `spaces` is present, so encoding
// writes them in both cases.
Result<PersistedState::DisplayLayout, Error> decodeDisplay(const json& j, const std::string& where) {
    PersistedState::DisplayLayout d;
    const json* v = nullptr;
    DESK_TRY(v, required(j, "layout", where));
    DESK_TRY(d.layout, text(*v, where + ".layout"));
    DESK_TRY(d.tree, decodeTree(j, "tree"));
    DESK_TRY(v, required(j, "master", where));
    DESK_TRY(d.master, decodeMaster<PersistedState::Master>(*v, where + ".master", windowId));
    // A missing member leaves d.spaces without a value, while [] gives a list with no entries; the
    // two stay distinct through a round trip.
    if (const json* spaces = member(j, "spaces")) {
        if (!spaces->is_array()) return unexpected(where + ".spaces is not an array");
        std::vector<PersistedState::SpaceLayout> list;
        for (const auto& s : *spaces) {
            PersistedState::SpaceLayout space;
            DESK_TRY(space, decodeSpace(s, where + ".spaces[]"));
            list.push_back(std::move(space));
        }
        d.spaces = std::move(list);
    }
    if (const json* c = member(j, "current")) DESK_TRY(d.current, wholeNumber(*c, where + ".current"));
    return d;
}

}  // namespace

Result<std::string, std::string> encodePersistedState(const PersistedState& s) {
    json out = json::object();
    out["version"] = s.version;
    json displays = json::object();
    for (const auto& [key, d] : s.displays) {
        json dj = json::object();
        dj["layout"] = d.layout;
        if (d.tree) dj["tree"] = encodeSnapshot(*d.tree);
        dj["master"] = encodeMaster(d.master);
        if (d.spaces) {
            json spaces = json::array();
            for (const auto& sp : *d.spaces) spaces.push_back(encodeSpace(sp));
            dj["spaces"] = std::move(spaces);
        }
        if (d.current) dj["current"] = *d.current;
        displays[key] = std::move(dj);
    }
    out["displays"] = std::move(displays);
    if (s.layout) out["layout"] = *s.layout;
    if (s.tree) out["tree"] = encodeSnapshot(*s.tree);
    if (s.master) out["master"] = encodeMaster(*s.master);
    out["floating"] = s.floating;
    // Left out when empty; decoding then leaves the map empty, so the round trip gives the same
    // record.
    if (!s.floatPlaces.empty()) out["floatPlaces"] = encodeFloatPlaces(s.floatPlaces);
    out["gapsOn"] = s.gapsOn;
    if (s.gapScale) out["gapScale"] = *s.gapScale;
    out["chromeOn"] = s.chromeOn;
    out["video"] = s.video;
    out["panels"] = s.panels;
    if (s.videoNeighbour) out["videoNeighbour"] = *s.videoNeighbour;
    out["minSizes"] = s.minSizes;
    if (s.desk) {
        // The date form must match the one used in decodePersistedState, or the profile's date
        // would be misread.
        auto desk = encodeTileProfile(*s.desk, ProfileDateForm::referenceSeconds);
        if (!desk) return unexpected(desk.error());
        out["desk"] = std::move(*desk);
    }
    // Checked on the finished tree so that one test covers ratios, weights, sizes and the embedded
    // profile, before dump can turn a non-finite number into null.
    if (hasNonFinite(out)) return unexpected(std::string("desk state: a number is not finite"));
    // Compact output with UTF-8 kept as it is; the replace handler substitutes U+FFFD for invalid
    // bytes where the default handler would throw.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<PersistedState, std::string> decodePersistedState(std::string_view bytes) {
    // The false argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    auto j = json::parse(bytes, nullptr, false);
    if (j.is_discarded()) return unexpected(std::string("desk state: not JSON"));
    PersistedState s;
    const json* v = nullptr;
    // This first required call also rejects a top level that is not an object. The version is kept
    // in the record but selects no branch here.
    DESK_TRY(v, required(j, "version", "state"));
    DESK_TRY(s.version, wholeNumber(*v, "state.version"));
    DESK_TRY(v, required(j, "displays", "state"));
    if (!v->is_object()) return unexpected(std::string("state.displays is not an object"));
    for (auto it = v->begin(); it != v->end(); ++it) {
        PersistedState::DisplayLayout d;
        DESK_TRY(d, decodeDisplay(it.value(), "state.displays." + it.key()));
        s.displays[it.key()] = std::move(d);
    }
    if (const json* l = member(j, "layout")) DESK_TRY(s.layout, text(*l, "state.layout"));
    DESK_TRY(s.tree, decodeTree(j, "tree"));
    if (const json* m = member(j, "master")) DESK_TRY(s.master, decodeMaster<PersistedState::Master>(*m, "state.master", windowId));
    // Required even when no window floats: encoding writes [] for an empty list.
    DESK_TRY(v, required(j, "floating", "state"));
    DESK_TRY(s.floating, idList(*v, "state.floating"));
    if (const json* f = member(j, "floatPlaces")) DESK_TRY(s.floatPlaces, decodeFloatPlaces(*f));
    DESK_TRY(v, required(j, "gapsOn", "state"));
    DESK_TRY(s.gapsOn, boolean(*v, "state.gapsOn"));
    if (const json* g = member(j, "gapScale")) DESK_TRY(s.gapScale, text(*g, "state.gapScale"));
    DESK_TRY(v, required(j, "chromeOn", "state"));
    DESK_TRY(s.chromeOn, boolean(*v, "state.chromeOn"));
    DESK_TRY(v, required(j, "video", "state"));
    DESK_TRY(s.video, boolean(*v, "state.video"));
    DESK_TRY(v, required(j, "panels", "state"));
    if (!v->is_array()) return unexpected(std::string("state.panels is not an array"));
    for (const auto& p : *v) {
        std::string name;
        DESK_TRY(name, text(p, "state.panels[]"));
        s.panels.push_back(std::move(name));
    }
    if (const json* n = member(j, "videoNeighbour")) DESK_TRY(s.videoNeighbour, windowId(*n, "state.videoNeighbour"));
    DESK_TRY(v, required(j, "minSizes", "state"));
    if (!v->is_object()) return unexpected(std::string("state.minSizes is not an object"));
    // An array of whatever length is accepted, so code that indexes a size has to check its
    // length.
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it.value().is_array()) return unexpected("state.minSizes." + it.key() + " is not an array");
        std::vector<double> size;
        for (const auto& n : it.value()) {
            double d = 0;
            DESK_TRY(d, number(n, "state.minSizes." + it.key()));
            size.push_back(d);
        }
        s.minSizes[it.key()] = std::move(size);
    }
    if (const json* d = member(j, "desk")) DESK_TRY(s.desk, decodeTileProfile(*d, ProfileDateForm::referenceSeconds));
    return s;
}

}  // namespace vorn
