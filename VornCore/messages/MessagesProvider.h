#pragma once
// The messages provider's protocol: its version, exit codes, the values the Messages tile shows and
// the decoders that turn each answer on the provider's standard output into those values. Answers are
// read field by field: a bad field gives its default or drops one element of a list; only a broken
// envelope or a missing top-level list fails a whole answer. The display rules over these values are
// in MessagesDisplay.h. Pure: no input or output, no state.
#include "VornCore/Result.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn::MessagesProvider {

inline constexpr std::int64_t version = 1;

// The provider's exit status.
enum class Exit : std::int32_t { ok = 0, badInput = 2, refused = 3, noThread = 4, notReady = 5 };
std::optional<Exit> exitFromRaw(std::int32_t raw);
std::string_view meaning(Exit exit);

struct DecodeError {
    enum class Kind { wrongVersion, missing, notJSON };
    Kind kind = Kind::notJSON;
    std::optional<std::int64_t> carried;  // wrongVersion: the "v" the answer carried
    std::string key;                      // missing: the key that was missing

    static DecodeError wrongVersion(std::optional<std::int64_t> v) { return {Kind::wrongVersion, v, {}}; }
    static DecodeError missing(std::string key) { return {Kind::missing, std::nullopt, std::move(key)}; }
    static DecodeError notJSON() { return {Kind::notJSON, std::nullopt, {}}; }
    // The text shown to the user.
    std::string description() const;
    bool operator==(const DecodeError&) const = default;
};

struct Sender {
    std::string name;
    std::optional<std::string> avatarColor;
    std::optional<std::string> avatarPath;
    std::optional<std::string> avatarID;
    std::string initials() const;
    bool operator==(const Sender&) const = default;
};

struct Reaction {
    std::string emoji;
    std::int64_t count = 1;
    bool mine = false;
    std::vector<std::string> from;
    bool operator==(const Reaction&) const = default;
};

struct ReplyRef {
    std::string id;
    std::optional<std::string> snippet;
    bool fromMe = false;
    bool operator==(const ReplyRef&) const = default;
};

struct Button {
    std::string label;
    std::optional<std::string> url;  // only links of the five allowed schemes
    bool operator==(const Button&) const = default;
};

struct Media {
    enum class Kind { image, video, audio, file };
    struct State {
        enum class Case { failed, ready, pending, expired };
        Case state = Case::ready;
        std::string error;  // failed: the provider's error text
        bool operator==(const State&) const = default;
    };
    State state;
    std::optional<std::string> name;
    std::string id;
    Kind kind = Kind::file;
    std::optional<std::string> mime;
    std::string path;
    std::optional<std::int64_t> w;
    std::optional<std::int64_t> h;
    std::optional<double> durationS;
    std::optional<std::int64_t> bytes;
    bool operator==(const Media&) const = default;
};
std::string_view rawValue(Media::Kind kind);

struct Message {
    enum class Direction { inbound, outbound };
    std::string id;
    Direction dir = Direction::inbound;
    double ts = 0;
    std::string text;
    std::int64_t mediaCount = 0;
    std::optional<std::string> status;
    std::vector<Media> media;
    std::optional<Sender> sender;
    std::vector<Reaction> reactions;
    std::optional<ReplyRef> replyTo;
    std::vector<Button> buttons;
    bool operator==(const Message&) const = default;
};
std::string_view rawValue(Message::Direction dir);

struct Thread {
    std::string id;
    std::string name;
    std::optional<std::string> handle;
    double lastTS = 0;
    std::optional<std::string> lastPreview;
    bool canReply = false;
    bool isGroup = false;
    bool lastFromMe = false;
    std::optional<std::string> avatarPath;
    std::optional<std::string> avatarColor;
    std::optional<std::string> avatarID;
    std::optional<std::string> source;
    std::set<std::string> capabilities;
    std::optional<std::int64_t> maxText;
    std::vector<std::string> members;
    bool isSelf = false;
    std::optional<std::string> lastStatus;
    std::optional<double> hubSeenTS;

    // Unread for a user who has seen the conversation up to `seenTS`.
    bool isUnread(double seenTS) const;
    // Initials of its avatar disc.
    std::string initials() const;
    bool operator==(const Thread&) const = default;
};

struct Page {
    std::optional<std::string> cursor;
    std::vector<Message> messages;
    bool operator==(const Page&) const = default;
};

struct Health {
    struct Source {
        std::string id;
        bool healthy = false;
        std::optional<std::string> reason;
        bool operator==(const Source&) const = default;
    };
    bool healthy = true;
    std::optional<std::string> reason;
    std::optional<std::string> policy;
    std::set<std::string> capabilities;
    std::optional<std::int64_t> maxText;
    std::vector<Source> sources;
    bool operator==(const Health&) const = default;
};

enum class Delivery { pending, sent, delivered, read, failed };
std::string_view rawValue(Delivery delivery);

struct SearchHit {
    std::string thread;
    std::string id;
    double ts = 0;
    bool fromMe = false;
    std::string snippet;
    bool operator==(const SearchHit&) const = default;
};

struct SendStatus {
    std::string status;
    std::optional<std::string> reason;
    bool operator==(const SendStatus&) const = default;
};

struct Typing {
    std::string thread;
    bool on = true;
    bool operator==(const Typing&) const = default;
};

struct Event {
    std::string name;
    std::string thread;
    bool operator==(const Event&) const = default;
};

// Answer decoders; each takes the provider's standard output.
Result<std::vector<Thread>, DecodeError> threads(std::string_view output);  // newest first
std::optional<Health> health(std::string_view output);                     // from the same answer
Result<Page, DecodeError> page(std::string_view output);                    // oldest message first
Result<std::vector<SearchHit>, DecodeError> searchHits(std::string_view output);
Result<std::string, DecodeError> sendID(std::string_view output);
Result<SendStatus, DecodeError> sendStatus(std::string_view output);

// One line of the subscription stream.
std::optional<Typing> typing(std::string_view line);
std::optional<Event> event(std::string_view line);
std::optional<std::string> notification(std::string_view line);

// Element and value rules, also used by the media fetcher.
std::optional<Button> button(const nlohmann::json& element);
std::optional<Media> media(const nlohmann::json& element);
std::optional<std::string> hexColour(const nlohmann::json& value);
std::optional<std::string> bytesID(const nlohmann::json& value);
bool isEmoji(std::string_view text);

}  // namespace vorn::MessagesProvider
