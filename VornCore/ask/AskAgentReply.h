#pragma once
// A reply of the ask agent: the text to show, and the sentence to speak from its last "SAY:" line.
#include <optional>
#include <string>
#include <string_view>

namespace vorn::AskAgentReply {

struct Split {
    std::string body;
    std::optional<std::string> say;
    bool operator==(const Split&) const = default;
};

Split split(std::string_view reply);

}  // namespace vorn::AskAgentReply
