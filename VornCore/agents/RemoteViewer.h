#pragma once
// The small protocol by which another machine of the same tailnet reaches this machine's sessions
// through the application's remote-session server: who the peer is, whether it is let in, the one
// request line it sends, and the summary of a session record that the server lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vorn::RemoteViewer {

inline constexpr uint16_t port = 7475;

struct Peer {
    std::string login;  // tailnet login name, often an e-mail address
    std::string node;   // the peer machine's name
    // "viewer:" + the login's part before its first at sign + "@" + node.
    std::string actor() const;
    bool operator==(const Peer&) const = default;
};

struct Request {
    enum class Kind { attach, list };
    Kind kind = Kind::list;
    std::string id;  // attach: always 8 lowercase hexadecimal digits
    static Request attach(std::string id) { return {Kind::attach, std::move(id)}; }
    static Request list() { return {Kind::list, {}}; }
    bool operator==(const Request&) const = default;
};

// From the bytes of `tailscale whois --json`.
std::optional<Peer> peer(std::string_view whoisJson);
// Only a peer whose login is exactly the owner's (which must be known) is let in.
bool allowed(const Peer& peer, std::string_view owner);
// The peer's request line: {"op":"list"} or {"op":"attach","id":"<8 lowercase hex digits>"}.
std::optional<Request> request(std::string_view line);
// The keys of a session record a remote listing shows, values unchanged.
nlohmann::json summary(const nlohmann::json& record);

}  // namespace vorn::RemoteViewer
