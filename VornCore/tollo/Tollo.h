#pragma once
// The fleet as the fleet-comms tool's radar shows it to this machine: channels with their
// listeners, claims, decisions, requests, recent envelopes and seat rows, and what of it needs the
// user. Plain values and pure functions; the client that runs the tool and reads its document, and
// the panel that draws a snapshot, live elsewhere. Times are seconds since 1970.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn::Tollo {

// The only radar document shape this reader accepts.
inline constexpr int64_t shape = 3;

struct Listener {
    std::string actor = "?";
    std::string claimId;
    std::string state = "?";
    std::optional<int64_t> ageS;
    std::optional<int64_t> ttlS;
    bool held() const { return state == "held"; }
    bool operator==(const Listener&) const = default;
};

struct Claim {
    std::string claimId = "?";
    std::string holder = "?";
    std::string state = "?";
    std::optional<std::string> note;
    bool needsEyes() const { return state == "conflict" || state == "stalled"; }
    bool operator==(const Claim&) const = default;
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
    std::string reqId = "?";
    std::string title;
    int64_t seconders = 0;
    bool operator==(const Request&) const = default;
};

struct Envelope {
    int64_t seq = 0;
    std::string kind;
    std::string actor = "?";
    std::string title;
    bool operator==(const Envelope&) const = default;
};

struct SeatStatus {
    std::string actor = "?";
    std::string state = "?";
    std::optional<std::string> on;
    std::optional<int64_t> ageS;
    std::optional<int64_t> ttlS;
    bool stalled = false;
    bool operator==(const SeatStatus&) const = default;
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
    bool operator==(const Channel&) const = default;
};

struct Actor {
    std::string id = "?";
    std::string kind = "agent";
    std::vector<std::string> authorities;
    bool operator==(const Actor&) const = default;
};

struct Satellite {
    std::string id = "?";
    std::string host;
    std::optional<double> lastSeen;
    std::string version;
    bool operator==(const Satellite&) const = default;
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
    // Newest activity first; channels without a time last, by name; ties keep document order.
    std::vector<Channel> byActivity() const;
    const Channel* channel(std::string_view name) const;
    // More than three poll intervals have passed since the read.
    bool stale(double now, double interval) const { return now - asOf > 3 * interval; }
    bool operator==(const Snapshot&) const = default;
};

// Why a radar document was refused.
struct Refusal {
    enum class Kind { shape, malformed, notJSON };
    Kind kind = Kind::notJSON;
    std::optional<int64_t> shapeNumber;  // kind shape: the document's number, when it gives one
    std::string field;                   // kind malformed: "as_of" or "channels"
    // The one-line reason shown to the user.
    std::string line() const;
    bool operator==(const Refusal&) const = default;
};

// Reads one radar document (the tool's whole standard output).
std::variant<Snapshot, Refusal> radar(std::string_view bytes);
// A time stamp of the document: internet date-time text with a fraction and a zone; anything else
// (and no value) gives none.
std::optional<double> date(const nlohmann::json* value);

struct Need {
    enum class Kind { escalated = 0, decision = 1, conflict = 2, blocked = 3, stalled = 4 };
    Kind kind = Kind::decision;
    std::string channel;
    std::string title;
    std::string detail;
    std::optional<Decision> decision;
    bool operator==(const Need&) const = default;
};
std::string_view kindName(Need::Kind kind);
std::optional<Need::Kind> kindFromRaw(int raw);

// One actor's seat gathered over all channels.
struct Seat {
    struct Post {
        std::string channel;
        bool held = false;
        std::optional<int64_t> ageS;
        std::optional<int64_t> ttlS;
        bool operator==(const Post&) const = default;
    };
    std::string actor;
    std::vector<Post> posts;
    std::optional<SeatStatus> status;
    int64_t held() const;
    int64_t deaf() const;
    bool operator==(const Seat&) const = default;
};

// What needs the user over the channels that answered: decisions (escalated first), claims in
// conflict, blocked seats, stalled claims; within a kind in channel and list order.
std::vector<Need> needs(const Snapshot& snapshot);
// Every actor seen as a listener or in a seat row: deaf everywhere first, then partly held, then
// held everywhere, then seats without posts; by actor within a rank.
std::vector<Seat> seats(const Snapshot& snapshot);

// The command line that answers a decision with one choice, for pasting into an agent session.
// Values that hold anything but the plain characters of names are single-quoted for the shell;
// none when a value holds a NUL or a line break (no shell line can carry it safely).
std::optional<std::string> decideLine(const Decision& decision, std::string_view choice, std::string_view channel);
// A value as one shell word: unchanged when it holds only [A-Za-z0-9._:@%+=,/-] (and is not
// empty), else in single quotes with every quote written '\''.
std::string shellWord(std::string_view value);
// Always in single quotes (the tool's channel arguments).
std::string shellQuoted(std::string_view value);
// The short name of an actor: "prefix:name" gives "name"; anything else is shown whole.
std::string who(std::string_view actor);
// Compact age: "—", "59S", "59M", "47H", "2D".
std::string age(std::optional<int64_t> seconds);
// The web console's address, or one channel's page in it; none when the text is no web address.
std::optional<std::string> webURL(std::string_view base, const std::optional<std::string>& channel);
// The first failing check of a doctor report: "CODE: detail" and its fix, when it gives one.
std::optional<std::pair<std::string, std::optional<std::string>>> doctorFix(std::string_view bytes);

// The file name an envelope is written under: the channel with "/" as "_" and "_" and every byte
// but letters, digits, "." and "-" as %XX (so no two channels share a file and no name leaves its
// folder), "-", the sequence number, ".md"; at most 200 bytes.
std::string envelopeFileName(std::string_view channel, int64_t seq);
// What a poll's standard error says: the last two meaningful lines joined by " · ", at most 300
// characters; empty when it says nothing.
std::string errorDetail(std::string_view standardError);
// The envelope as written: a first line with " · " becomes "> #<channel> · <line>".
std::string envelopeText(std::string_view channel, std::string_view printed);

// Why a poll of the tool failed, as the panel's banner and the status report show it.
struct Failure {
    std::string title;
    std::string detail;
    std::optional<std::string> fix;
    bool operator==(const Failure&) const = default;
};

// Texts shared by the window manager, the panel and the reports.
inline constexpr std::string_view pollFailedLog = "tollo: poll failed \u2014 ";
inline constexpr std::string_view couldNotRead = "TOLLO \u00b7 could not read #";

}  // namespace vorn::Tollo
