#pragma once
// The fleet as the fleet-comms tool's radar shows it to this machine: channels with their
// listeners, claims, decisions, requests, recent envelopes and seat rows, and what of it needs the
// user. Plain values and pure functions; the client that runs the tool and reads its document, and
// the panel that draws a snapshot, live elsewhere. Times are seconds since 1970.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::Tollo {

struct Listener {
    std::string actor;
    std::string claimId;
    std::string state = "?";
    std::optional<int64_t> ageS;
    std::optional<int64_t> ttlS;
    bool held() const { return state == "held"; }
};

struct Claim {
    std::string claimId;
    std::string holder;
    std::string state;
    std::optional<std::string> note;
    bool needsEyes() const { return state == "conflict" || state == "stalled"; }
};

struct Decision {
    std::string nonce;
    std::string title;
    std::optional<std::string> authority;  // none: anyone may answer
    std::vector<std::string> choices;
    bool escalated = false;
    bool operator==(const Decision&) const = default;
};

struct Request {
    std::string reqId;
    std::string title;
    int64_t seconders = 0;
};

struct Envelope {
    int64_t seq = 0;
    std::string kind;
    std::string actor;
    std::string title;
};

struct SeatStatus {
    std::string actor;
    std::string state;
    std::optional<std::string> on;
    std::optional<int64_t> ageS;
    std::optional<int64_t> ttlS;
    bool stalled = false;
};

struct Channel {
    std::string name;
    bool known = false;
    std::optional<std::string> error;
    std::optional<int64_t> lastSeq;
    std::optional<double> lastAt;
    std::vector<Listener> listeners;
    std::vector<Claim> claims;
    std::vector<Decision> decisions;
    std::vector<Request> requests;
    std::vector<Envelope> recent;
    std::vector<SeatStatus> seats;
    // Decisions, claims in conflict or stalled, and blocked seats; 0 for a channel that did not answer.
    int64_t attention() const;
};

struct Actor {
    std::string id;
    std::string kind;
    std::vector<std::string> authorities;
};

struct Satellite {
    std::string id;
    std::string host;
    std::optional<double> lastSeen;
    std::string version;
};

struct Snapshot {
    double asOf = 0;
    std::string identity = "unknown";
    std::vector<std::string> authorities;
    std::optional<std::vector<Actor>> actors;
    std::optional<std::vector<Satellite>> satellites;
    std::vector<Channel> channels;
    int64_t attentionCount = 0;
    std::vector<std::string> unknownChannels;

    int64_t held() const;
    int64_t deaf() const;
    int64_t requests() const;
    // The attention count, with "?" after it while some channel did not answer.
    std::string attentionLabel() const;
    // Channels exist and none answered.
    bool blackout() const;
    const Channel* channel(std::string_view name) const;
};

struct Need {
    enum class Kind { escalated = 0, decision = 1, conflict = 2, blocked = 3, stalled = 4 };
    Kind kind = Kind::decision;
    std::string channel;
    std::string title;
    std::string detail;
    std::optional<Decision> decision;
};
std::string_view kindName(Need::Kind kind);

// What needs the user over the channels that answered: decisions (escalated first), claims in
// conflict, blocked seats, stalled claims; within a kind in channel and list order.
std::vector<Need> needs(const Snapshot& snapshot);
// The command line that answers a decision with one choice, for pasting into an agent session.
std::string decideLine(const Decision& decision, std::string_view choice, std::string_view channel);

}  // namespace vorn::Tollo

namespace vorn::Tollo {

// Why a poll of the tool failed, as the panel's banner and the status report show it.
struct Failure {
    std::string title;
    std::string detail;
    std::optional<std::string> fix;
    bool operator==(const Failure&) const = default;
};

}  // namespace vorn::Tollo
