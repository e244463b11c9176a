#pragma once
// An agent's feedback draft handed to `feedback-review`: one JSON object with a title (required),
// a type ("feature", "comment", else a bug), a body and who drafted it.
#include <string>
#include <string_view>

#include "VornCore/Result.h"

namespace vorn {

struct FeedbackDraft {
    enum class Kind { bug, feature, comment };
    Kind kind = Kind::bug;
    std::string title;  // trimmed, never empty
    std::string body;
    std::string via;    // "an agent" when not given

    static std::string_view kindName(Kind kind);
    // The refusal text when the argument is not a usable draft.
    static Result<FeedbackDraft, std::string> parse(std::string_view argument);
};

}  // namespace vorn
