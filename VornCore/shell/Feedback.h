#pragma once
// Feedback reports: the kinds, a report with its trimmed title and body, the JSON request body sent
// to the feedback service, and the reading of the service's answer into the filed issue's number
// (or link) or a message for the user. The request itself is sent by Vorn/cards/FeedbackSender.
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/Result.h"
#include "VornCore/text/RawValue.h"

namespace vorn::Feedback {

// The published limits; titles are cut to 194 characters before the "[Vorn] " prefix is added.
inline constexpr int titleLimit = 200;
inline constexpr int bodyLimit = 2000;
inline constexpr int titleCut = 194;

enum class Kind { bug, feature, comment };
inline constexpr RawCase<Kind> kKindCases[]{{Kind::bug, "bug"}, {Kind::feature, "feature"}, {Kind::comment, "comment"}};
constexpr std::span<const RawCase<Kind>> rawCases(Kind) { return kKindCases; }
// "BUG", "FEATURE", "COMMENT".
std::string_view label(Kind kind);

struct Report {
    Kind kind = Kind::bug;
    std::string title;
    std::string body;
    std::string context = "Vorn";
    std::optional<std::string> via;

    // Trimmed of white space and line breaks at both ends, then cut (in characters).
    std::string trimmedTitle() const;
    std::string trimmedBody() const;
    // The context, then " · via " and `via` when it is given and not empty.
    std::string contextLine() const;
    // The request body as compact JSON text.
    std::string payload() const;

    bool operator==(const Report&) const = default;
};

struct SendError {
    enum class Case { refused, offline, emptyTitle };
    Case kind = Case::refused;
    std::string message;
    // What the user is shown.
    std::string description() const;
    bool operator==(const SendError&) const = default;
};

// Reads a reply: the HTTP status (0 when none) and its body.
Result<std::string, SendError> interpretReply(int status, std::string_view body);

}  // namespace vorn::Feedback
