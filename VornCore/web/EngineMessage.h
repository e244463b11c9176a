#pragma once
// The web engine's pipe protocol: JSON messages each ended by a NUL byte. A splitter cuts the byte
// stream into messages (a message longer than the cap is dropped whole, never held), and a reader
// takes one message apart field by field: an answer to a command (its id, its result or error) or an
// event (its method and parameters), either one maybe for a page's session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "VornCore/Result.h"

namespace vorn {

class EngineFrameSplitter {
public:
    explicit EngineFrameSplitter(size_t cap = 256u << 20) : cap_(cap) {}
    // Takes bytes as they arrive; answers the messages they completed, oldest first.
    std::vector<std::string> feed(std::string_view bytes);
    // Messages dropped for being longer than the cap.
    size_t dropped() const { return dropped_; }

private:
    size_t cap_;
    std::string partial_;
    bool skipping_ = false;  // inside a message over the cap: its bytes are dropped up to its NUL
    size_t dropped_ = 0;
};

struct EngineMessage {
    // An answer carries the id of its command; an event has none.
    std::optional<int64_t> id;
    std::string method;
    std::string sessionId;
    // An event's parameters, or an answer's result.
    nlohmann::json params = nlohmann::json::object();
    // An answer's error message.
    std::optional<std::string> error;

    static Result<EngineMessage, std::string> read(const std::string& text);
    // A command's text (without its NUL).
    static std::string command(int64_t id, const std::string& method, const nlohmann::json& params,
                               const std::string& sessionId = {});
};

}  // namespace vorn
