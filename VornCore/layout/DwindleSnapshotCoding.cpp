/*
 * Writes a saved dwindle tree as nested JSON objects and reads it back. Both directions recurse
 * node by node: decodeSnapshot hands the root to decode, which checks the fields through field and
 * windowNumber and passes the first error straight up. Ratios are checked here for type, not for
 * range.
 */
#include "VornCore/layout/DwindleSnapshotCoding.h"

#include <cmath>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

namespace vorn {

namespace {

using Snapshot = DwindleTree::Snapshot;
using json = nlohmann::json;

// The returned pointer refers into `object`, so it may be used only while that JSON value lives
// unchanged.
const json* field(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// JSON numbers may be held as unsigned, signed or floating values, so each kind is range-checked
// before the cast: 12 and 12.0 both give 12, while -1, 12.5 and 4294967296 give none.
std::optional<WindowID> windowNumber(const json& v) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n <= std::numeric_limits<WindowID>::max()) return static_cast<WindowID>(n);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n >= 0 && n <= std::numeric_limits<WindowID>::max()) return static_cast<WindowID>(n);
        return std::nullopt;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d >= 0 && d <= std::numeric_limits<WindowID>::max() && std::trunc(d) == d) {
            return static_cast<WindowID>(d);
        }
    }
    return std::nullopt;
}

Result<std::shared_ptr<const Snapshot>, std::string> decode(const json& j, int depth) {
    if (!j.is_object()) return unexpected(std::string("dwindle tree: a node is not an object"));
    // Too deep is not an error: the null pointer lands in the parent's child slot and the rest of
    // the tree still loads.
    if (depth > DwindleTree::maxRestoreDepth) return std::shared_ptr<const Snapshot>();

    auto s = std::make_shared<Snapshot>();
    const json* ratio = field(j, "ratio");
    if (!ratio) return unexpected(std::string("dwindle tree: \"ratio\" is missing"));
    if (!ratio->is_number()) return unexpected(std::string("dwindle tree: \"ratio\" is not a number"));
    s->ratio = ratio->get<double>();

    if (const json* id = field(j, "id")) {
        s->id = windowNumber(*id);
        if (!s->id) return unexpected(std::string("dwindle tree: \"id\" is not a window number"));
    }
    if (const json* preserved = field(j, "preserved")) {
        if (!preserved->is_boolean()) {
            return unexpected(std::string("dwindle tree: \"preserved\" is not a boolean"));
        }
        s->preserved = preserved->get<bool>();
    }
    for (const char* key : {"first", "second"}) {
        const json* child = field(j, key);
        if (!child) continue;
        auto decoded = decode(*child, depth + 1);
        // One bad child makes the whole tree fail.
        if (!decoded) return unexpected(decoded.error());
        (key[0] == 'f' ? s->first : s->second) = std::move(*decoded);
    }
    return std::shared_ptr<const Snapshot>(std::move(s));
}

}  // namespace

nlohmann::json encodeSnapshot(const Snapshot& snapshot) {
    json j = json::object();
    if (snapshot.id) j["id"] = *snapshot.id;
    // JSON has no NaN or infinity (they would be written as null and the file would no longer read).
    j["ratio"] = std::isfinite(snapshot.ratio) ? snapshot.ratio : 1.0;
    if (snapshot.preserved) j["preserved"] = *snapshot.preserved;
    if (snapshot.first) j["first"] = encodeSnapshot(*snapshot.first);
    if (snapshot.second) j["second"] = encodeSnapshot(*snapshot.second);
    return j;
}

Result<Snapshot, std::string> decodeSnapshot(const nlohmann::json& json) {
    auto decoded = decode(json, 1);
    if (!decoded) return unexpected(decoded.error());
    // The root is decoded at depth 1, within the limit, so the pointer is not null here. The copy
    // shares the child nodes.
    return **decoded;
}

}  // namespace vorn
