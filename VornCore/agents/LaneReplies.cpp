/*
 * Sorts the frames of one read into event lines, refusal texts and a granted role, and words the
 * refusals made on this side. Frames are taken in order; one of another type, or with JSON that
 * lacks a text "op", is skipped without ending the read.
 */
#include "VornCore/agents/LaneReplies.h"

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn::LaneReplies {

using nlohmann::json;

namespace {

// Text comes back without quotes and any other value as its JSON form, so the number 5 gives "5".
std::string asText(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

std::string refusalText(const json& reply) {
    std::string of = "op", reason = "no reason";
    if (reply.is_object()) {
        if (auto it = reply.find("of"); it != reply.end()) of = asText(*it);
        if (auto it = reply.find("reason"); it != reply.end()) reason = asText(*it);
    }
    return of + " refused: " + reason;
}

Read read(const std::vector<TermZera::Frame>& frames) {
    Read out;
    for (const auto& frame : frames) {
        // This view borrows the frame's bytes; what is kept in the result is copied out of it.
        std::string_view payload(reinterpret_cast<const char*>(frame.payload.data()), frame.payload.size());
        if (frame.type == TermZera::kEvent) {
            out.events.push_back(UnicodeText::sanitized(payload));
            continue;
        }
        if (frame.type != TermZera::kJson) continue;
        json object = json::parse(payload.begin(), payload.end(), nullptr, false);
        if (object.is_discarded() || !object.is_object()) continue;
        auto op = object.find("op");
        if (op == object.end() || !op->is_string()) continue;
        if (*op == "refused") {
            out.refusals.push_back(refusalText(object));
        } else if (*op == "granted") {
            // A later grant replaces an earlier one, but a grant with an unknown role name leaves
            // the earlier role standing.
            auto role = object.find("role");
            if (role != object.end() && role->is_string())
                if (auto r = LobbyRoles::fromName(role->get_ref<const std::string&>())) out.role = r;
        }
    }
    return out;
}

// An op of {"op": "input"} from a viewer on "h1" gives "input refused: viewer on h1 is read-only".
std::string localRefusal(const json& op, std::optional<LobbyRole> role, std::string_view host) {
    std::string name = "op";
    if (op.is_object())
        if (auto it = op.find("op"); it != op.end()) name = asText(*it);
    std::string who = role ? std::string(LobbyRoles::name(*role)) : "no role granted yet";
    return name + " refused: " + who + " on " + std::string(host) + " is read-only";
}

std::optional<std::string> remoteError(std::string_view bytes) {
    // The first byte settles most cases without parsing; even leading whitespace means this is no
    // error answer.
    if (bytes.empty() || bytes.front() != '{') return std::nullopt;
    json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto error = doc.find("error");
    if (error == doc.end() || !error->is_string()) return std::nullopt;
    return error->get<std::string>();
}

}  // namespace vorn::LaneReplies
