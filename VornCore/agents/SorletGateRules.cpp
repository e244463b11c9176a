/*
 * Builds the keychain tool's argument lists and turns what a run printed into messages and
 * decisions. These are plain functions over strings: they run nothing themselves, and the caller
 * passes in the names, exit status and output.
 */
#include "VornCore/agents/SorletGateRules.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::SorletGateRules {

namespace {

std::vector<std::string> withPrefix(std::vector<std::string> out, const std::vector<std::string>& names) {
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : std::string(separator)) + n;
    return out;
}

}  // namespace

std::vector<std::string> statusArguments(const std::vector<std::string>& names) {
    return withPrefix({"config", "status"}, names);
}

std::vector<std::string> armArguments(const std::vector<std::string>& names) {
    return withPrefix({"config", "arm-unattended"}, names);
}

// Order matters: "a,b" and "b,a" are different keys for the same set.
std::string cacheKey(const std::vector<std::string>& names) { return joined(names, ","); }

std::string armMessage(const std::vector<std::string>& names, const std::vector<std::string>& notArmed,
                       std::string_view armOutput) {
    if (notArmed.empty()) return "armed " + joined(names, ", ");
    std::string message = "not armed: " + joined(notArmed, ", ");
    const std::string sanitized = UnicodeText::sanitized(armOutput);
    auto trimmed = UnicodeText::trimWhite(sanitized);
    if (!trimmed.empty()) {
        // The first 200 characters, never cutting one in half.
        std::string clean(trimmed);
        size_t i = 0, count = 0;
        while (i < clean.size() && count < 200) {
            // Moves i past one whole character, so i ends as a byte offset that can exceed 200
            // when the text is not plain ASCII.
            UnicodeText::next(clean, i);
            ++count;
        }
        // Trimmed again because the cut may fall just after a space.
        message += " — " + std::string(UnicodeText::trimWhite(std::string_view(clean).substr(0, i)));
    }
    return message;
}

std::string runOutput(std::string_view standardOutput, std::string_view standardError, std::string_view note) {
    std::string out;
    for (std::string_view piece : {standardOutput, standardError, note}) {
        if (piece.empty()) continue;
        // "a" and "b" give "a\nb", while "a\n" and "b" give the same text without a blank line
        // between them.
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += piece;
    }
    return out;
}

// Both signs are needed: a run that succeeded may print these words without having failed for lack
// of a terminal.
bool wantsTerminal(int status, std::string_view output) {
    return status != 0 && output.find("not a tty") != std::string_view::npos;
}

}  // namespace vorn::SorletGateRules
