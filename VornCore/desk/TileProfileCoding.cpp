/*
 * Turns a tile profile into JSON and back, with the date either as text or as a number. Encoding
 * walks displays, spaces and trees, then scans the finished document for numbers JSON cannot hold.
 * Decoding reads field by field into a local profile and stops at the first failure, naming the
 * path of the field concerned, so no half-read profile is returned. The two file functions wrap
 * this same pair with text dates, so a field added to one direction must be added to the other.
 */
#include "VornCore/desk/TileProfileCoding.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "VornCore/desk/DeskJson.h"
#include "VornCore/desk/MasterCoding.h"

namespace vorn {

using json = nlohmann::json;
using namespace DeskJson;

namespace {

// Trees deeper than any desk can hold are refused instead of recursing without end.
constexpr int maxDepth = 64;

// Leaf and children are written independently because a node may hold any mix; absent optional
// parts get no key. The deepest level written is 64, which is also the deepest decodeNode accepts.
json encodeNode(const TileProfile::Node& node, int depth) {
    json out = json::object();
    out["ratio"] = node.ratio;
    if (node.leaf) {
        json leaf = json::object();
        leaf["app"] = node.leaf->app;
        if (node.leaf->bundle) leaf["bundle"] = *node.leaf->bundle;
        if (node.leaf->title) leaf["title"] = *node.leaf->title;
        out["leaf"] = std::move(leaf);
    }
    if (node.preserved) out["preserved"] = *node.preserved;
    if (depth < maxDepth) {
        if (node.first) out["first"] = encodeNode(*node.first, depth + 1);
        if (node.second) out["second"] = encodeNode(*node.second, depth + 1);
    }
    return out;
}


// Reads one node and recurses into its children, extending `where` at each level, so an error can
// name a place such as "tree.first.second.ratio". A ratio is required even on a plain leaf, which
// matches encodeNode writing it for both kinds.
Result<std::shared_ptr<TileProfile::Node>, Error> decodeNode(const json& j, const std::string& where, int depth) {
    if (!j.is_object()) return unexpected(where + " is not an object");
    if (depth > maxDepth) return unexpected(where + " is nested too deeply");
    auto node = std::make_shared<TileProfile::Node>();
    const json* ratio = nullptr;
    DESK_TRY(ratio, required(j, "ratio", where));
    DESK_TRY(node->ratio, number(*ratio, where + ".ratio"));
    if (const json* leaf = member(j, "leaf")) {
        if (!leaf->is_object()) return unexpected(where + ".leaf is not an object");
        TileProfile::Leaf l;
        const json* app = nullptr;
        DESK_TRY(app, required(*leaf, "app", where + ".leaf"));
        DESK_TRY(l.app, text(*app, where + ".leaf.app"));
        if (const json* b = member(*leaf, "bundle")) DESK_TRY(l.bundle, text(*b, where + ".leaf.bundle"));
        if (const json* t = member(*leaf, "title")) DESK_TRY(l.title, text(*t, where + ".leaf.title"));
        node->leaf = std::move(l);
    }
    if (const json* p = member(j, "preserved")) DESK_TRY(node->preserved, boolean(*p, where + ".preserved"));
    if (const json* f = member(j, "first")) DESK_TRY(node->first, decodeNode(*f, where + ".first", depth + 1));
    if (const json* s = member(j, "second")) DESK_TRY(node->second, decodeNode(*s, where + ".second", depth + 1));
    return node;
}

}  // namespace

std::string referenceSecondsToIso(double seconds) {
    // Kept to the years the text form can hold (0001 to 9999), so every written date reads back.
    double unix = std::floor(seconds + referenceDateUnixSeconds);
    // NaN would pass through the clamp unchanged, and converting it to time_t is undefined, so
    // non-finite input becomes the reference date.
    if (!std::isfinite(unix)) unix = referenceDateUnixSeconds;
    unix = std::clamp(unix, -62135596800.0, 253402300799.0);
    std::time_t t = std::time_t(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

Result<double, std::string> isoToReferenceSeconds(std::string_view s) {
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    auto bad = [&] { return unexpected("not an internet date-time: " + std::string(s)); };
    // The length is tested first, so the separators here and the digit positions below all exist.
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return bad();
    // Accepts ASCII digits only, so a sign or a space inside a field is refused. With at most four
    // digits the int cannot overflow.
    auto digits = [&](size_t at, size_t n, int& out) {
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, se;
    if (!digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) || !digits(11, 2, h) || !digits(14, 2, mi) ||
        !digits(17, 2, se))
        return bad();
    // Second 60 is allowed for leap seconds; timegm carries it over, so 23:59:60 reads as the
    // following midnight.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return bad();
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so January 2026 is stored as 126 and 0.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    // timegm takes the fields as UTC; mktime would apply the local zone and shift the saved
    // moment. The start of 2001 gives 978307200, hence 0 after the subtraction.
    std::time_t t = timegm(&tm);
    return double(t) - referenceDateUnixSeconds;
}

// The mapping cannot be reversed, since "a/b" and "a-b" share a stem; the exact name is the one
// encodeTileProfile stores inside the JSON.
std::string tileProfileFileStem(std::string_view name) {
    std::string out(name);
    for (auto& c : out)
        if (c == '/') c = '-';
    return out;
}

Result<json, std::string> encodeTileProfile(const TileProfile& p, ProfileDateForm dates) {
    json out = json::object();
    out["version"] = p.version;
    out["name"] = p.name;
    if (dates == ProfileDateForm::isoText) {
        // This must be tested before the conversion: referenceSecondsToIso turns a non-finite
        // value into a valid date, and the scan at the end would then see only text.
        if (!std::isfinite(p.savedAt)) return unexpected(std::string("savedAt is not a finite number"));
        out["savedAt"] = referenceSecondsToIso(p.savedAt);
    } else {
        out["savedAt"] = p.savedAt;
    }
    json displays = json::object();
    for (const auto& [key, d] : p.displays) {
        json spaces = json::array();
        for (const auto& s : d.spaces) {
            json space = json::object();
            space["layout"] = s.layout;
            // An empty workspace gets no "tree" key, and decodeTileProfile leaves the pointer null
            // when the key is absent.
            if (s.tree) space["tree"] = encodeNode(*s.tree, 0);
            space["master"] = encodeMaster(s.master);
            spaces.push_back(std::move(space));
        }
        displays[key] = json{{"current", d.current}, {"spaces", std::move(spaces)}};
    }
    out["displays"] = std::move(displays);
    // One scan over the finished document covers split ratios, master settings and a numeric
    // savedAt. Without it the dump would write such a number as null, which does not read back as
    // a number.
    if (hasNonFinite(out)) return unexpected("profile " + p.name + ": a number is not finite");
    return out;
}

Result<TileProfile, std::string> decodeTileProfile(const json& j, ProfileDateForm dates) {
    TileProfile p;
    const json* v = nullptr;
    DESK_TRY(v, required(j, "version", "profile"));
    DESK_TRY(p.version, wholeNumber(*v, "profile.version"));
    DESK_TRY(v, required(j, "name", "profile"));
    DESK_TRY(p.name, text(*v, "profile.name"));
    DESK_TRY(v, required(j, "savedAt", "profile"));
    if (dates == ProfileDateForm::isoText) {
        std::string when;
        DESK_TRY(when, text(*v, "profile.savedAt"));
        DESK_TRY(p.savedAt, isoToReferenceSeconds(when));
    } else {
        DESK_TRY(p.savedAt, number(*v, "profile.savedAt"));
    }
    DESK_TRY(v, required(j, "displays", "profile"));
    if (!v->is_object()) return unexpected(std::string("profile.displays is not an object"));
    for (auto it = v->begin(); it != v->end(); ++it) {
        // The display key becomes part of the error path, while spaces appear as "[]" without
        // their index.
        const std::string where = "profile.displays." + it.key();
        TileProfile::Display d;
        const json* m = nullptr;
        DESK_TRY(m, required(it.value(), "current", where));
        DESK_TRY(d.current, wholeNumber(*m, where + ".current"));
        DESK_TRY(m, required(it.value(), "spaces", where));
        if (!m->is_array()) return unexpected(where + ".spaces is not an array");
        for (const auto& sj : *m) {
            TileProfile::Space s;
            const json* f = nullptr;
            DESK_TRY(f, required(sj, "layout", where + ".spaces[]"));
            DESK_TRY(s.layout, text(*f, where + ".spaces[].layout"));
            // Depth starts at 0 here as in encodeTileProfile; the two limits agree only while both
            // start alike.
            if (const json* t = member(sj, "tree")) DESK_TRY(s.tree, decodeNode(*t, where + ".spaces[].tree", 0));
            DESK_TRY(f, required(sj, "master", where + ".spaces[]"));
            DESK_TRY(s.master, decodeMaster<TileProfile::Master>(*f, where + ".spaces[].master", wholeNumber));
            d.spaces.push_back(std::move(s));
        }
        p.displays[it.key()] = std::move(d);
    }
    return p;
}

Result<std::string, std::string> tileProfileFileText(const TileProfile& profile) {
    auto encoded = encodeTileProfile(profile, ProfileDateForm::isoText);
    if (!encoded) return unexpected(encoded.error());
    // Indents by two spaces; the library's default object type keeps keys sorted. With `replace`,
    // invalid UTF-8 in a name or title becomes U+FFFD, where the default handler would throw.
    return encoded->dump(2, ' ', false, json::error_handler_t::replace);
}

Result<TileProfile, std::string> parseTileProfileFile(std::string_view text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which has to be tested before use.
    auto j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return unexpected(std::string("profile: not JSON"));
    return decodeTileProfile(j, ProfileDateForm::isoText);
}

}  // namespace vorn
