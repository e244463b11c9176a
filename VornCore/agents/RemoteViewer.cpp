/*
 * Decides who a connecting peer is and what it asked for, working on JSON text alone. The whois
 * answer becomes a Peer, allowed compares that peer with the owner, and request turns the peer's
 * line into an attach or a list. Input that does not fit yields an empty optional, not an
 * exception. The summary narrows a session record to a fixed set of keys.
 */
#include "VornCore/agents/RemoteViewer.h"

#include <nlohmann/json.hpp>

#include "VornCore/agents/SessionIds.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::RemoteViewer {

using nlohmann::json;

std::string Peer::actor() const {
    auto parts = UnicodeText::split(login, '@', false);
    std::string user = parts.empty() ? std::string() : std::string(parts.front());
    return "viewer:" + user + "@" + node;
}

std::optional<Peer> peer(std::string_view whoisJson) {
    json doc = json::parse(whoisJson.begin(), whoisJson.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto profile = doc.find("UserProfile");
    if (profile == doc.end() || !profile->is_object()) return std::nullopt;
    auto login = profile->find("LoginName");
    // The login is what admission rests on, so a missing or empty one rejects the whole answer.
    // The machine name only labels the peer and may fall back to "?".
    if (login == profile->end() || !login->is_string() || login->get_ref<const std::string&>().empty())
        return std::nullopt;
    auto node = doc.find("Node");
    if (node == doc.end() || !node->is_object()) return std::nullopt;
    std::string name = "?";
    if (auto c = node->find("ComputedName"); c != node->end() && c->is_string()) name = c->get<std::string>();
    else if (auto n = node->find("Name"); n != node->end() && n->is_string()) name = n->get<std::string>();
    return Peer{login->get<std::string>(), name};
}

// An empty owner means the owner is not known, and then nobody is let in. The comparison is exact,
// including case.
bool allowed(const Peer& p, std::string_view owner) { return !owner.empty() && p.login == owner; }

std::optional<Request> request(std::string_view line) {
    json doc = json::parse(line.begin(), line.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto op = doc.find("op");
    if (op == doc.end() || !op->is_string()) return std::nullopt;
    if (*op == "list") return Request::list();
    if (*op != "attach") return std::nullopt;
    auto id = doc.find("id");
    // Checking the id here is what lets the rest of the code rely on the form promised for
    // Request::id.
    if (id == doc.end() || !id->is_string() || !SessionIds::isShortHolderId(id->get_ref<const std::string&>()))
        return std::nullopt;
    return Request::attach(id->get<std::string>());
}

json summary(const json& record) {
    json out = json::object();
    if (!record.is_object()) return out;
    // Keys missing from the record are left out, not set to null. A new field stays hidden from
    // remote listings until it is named here.
    for (const char* key : {"id", "crew", "cwd", "pid", "lane", "holder", "state", "agent_state", "viewers", "created_at"})
        if (auto it = record.find(key); it != record.end()) out[key] = *it;
    return out;
}

}  // namespace vorn::RemoteViewer
