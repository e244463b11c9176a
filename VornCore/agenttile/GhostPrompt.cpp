/*
 * Finds the suggested prompt in the styled runs of a prompt line, telling it from typed text by
 * its dimming. `runsFromProbeJSON` produces the same runs from recorded JSON, so a recording can
 * be fed to `suggestion` like a live line.
 */
#include "VornCore/agenttile/GhostPrompt.h"

#include "VornCore/text/UnicodeText.h"

#include <nlohmann/json.hpp>

namespace vorn::GhostPrompt {

std::optional<std::string> suggestion(const std::vector<Run>& runs) {
    if (runs.empty() || !runs.front().text.starts_with(marker)) return std::nullopt;
    // The marker's run may hold nothing else but spaces; text sharing that run means no
    // suggestion.
    if (!UnicodeText::trimSpaces(std::string_view(runs.front().text).substr(marker.size())).empty()) return std::nullopt;
    std::size_t from = 1;
    while (from < runs.size() && UnicodeText::trimSpaces(runs[from].text).empty()) ++from;
    if (from >= runs.size()) return std::nullopt;
    std::string joined;
    for (std::size_t i = from; i < runs.size(); ++i) {
        // Undimmed text after the marker is the user typing, not a suggestion.
        if (!runs[i].dim && !UnicodeText::trimSpaces(runs[i].text).empty()) return std::nullopt;
        // Blank undimmed runs are kept, so the spacing between dimmed words survives.
        joined += runs[i].text;
    }
    std::string result(UnicodeText::trimSpaces(joined));
    if (result.empty()) return std::nullopt;
    return result;
}

std::vector<Run> runsFromProbeJSON(std::string_view bytes) {
    // With exceptions turned off, malformed input yields a discarded value, which becomes an empty
    // list.
    const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return {};
    std::vector<Run> runs;
    for (const nlohmann::json& item : doc) {
        // One element that is not an object voids the whole list, whereas a missing text or style
        // just leaves that field's default.
        if (!item.is_object()) return {};
        Run run;
        if (const auto t = item.find("text"); t != item.end() && t->is_string()) run.text = t->get<std::string>();
        if (const auto s = item.find("style"); s != item.end() && s->is_string())
            run.dim = s->get<std::string>().find("dim=true") != std::string::npos;
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace vorn::GhostPrompt
