/*
 * Reads a feedback draft from JSON text, strict only about the object itself and its title. Any
 * other field that is missing or no string reads as empty text and then takes its default where it
 * has one.
 */
#include "VornCore/control/FeedbackDraft.h"

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::string_view FeedbackDraft::kindName(Kind kind) {
    switch (kind) {
    case Kind::feature: return "feature";
    case Kind::comment: return "comment";
    case Kind::bug: break;
    }
    return "bug";
}

Result<FeedbackDraft, std::string> FeedbackDraft::parse(std::string_view argument) {
    auto doc = nlohmann::json::parse(argument, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return tl::unexpected(std::string("feedback-review: expected a JSON draft"));
    auto text = [&doc](const char* key) -> std::string {
        auto it = doc.find(key);
        return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    FeedbackDraft draft;
    draft.title = std::string(UnicodeText::trimWhite(text("title")));
    // Tested after trimming, so a title of blanks is refused like a missing one.
    if (draft.title.empty()) return tl::unexpected(std::string("feedback-review: a draft needs a title"));
    std::string type = UnicodeText::lower(text("type"));
    // Lowered first, so "Feature" matches; an unknown or missing type falls to bug.
    draft.kind = type == "feature" ? Kind::feature : type == "comment" ? Kind::comment : Kind::bug;
    draft.body = text("body");
    draft.via = text("via");
    if (draft.via.empty()) draft.via = "an agent";
    return draft;
}

}  // namespace vorn
