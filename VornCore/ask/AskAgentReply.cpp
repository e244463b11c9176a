/*
 * Searches the reply from its end for a line that starts with SAY: in any letter case, takes the
 * words after it as the sentence to speak, and joins the other lines again as the body.
 */
#include "VornCore/ask/AskAgentReply.h"

#include <vector>

#include "VornCore/text/UnicodeText.h"

namespace vorn::AskAgentReply {

namespace U = UnicodeText;

namespace {

std::string_view trimBlanksTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

Split split(std::string_view reply) {
    const auto lines = U::split(reply, '\n', true);
    std::optional<std::size_t> sayLine;
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (U::startsWith(U::upper(trimBlanksTabs(lines[i])), "SAY:")) {
            sayLine = i;
            break;
        }
    }
    if (!sayLine) return {std::string(U::trimWhite(reply)), std::nullopt};
    Split out;
    std::string_view line = trimBlanksTabs(lines[*sayLine]);
    // Cut from the original line, not from the upper-cased copy, so the sentence keeps its letter
    // case.
    std::string said(trimBlanksTabs(line.substr(U::characterPrefix(line, 4).size())));
    // A bare "SAY:" gives nothing to speak, yet its line is still left out of the body.
    if (!said.empty()) out.say = said;
    std::vector<std::string_view> rest;
    // Earlier SAY: lines stay in the body.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != *sayLine) rest.push_back(lines[i]);
    std::string body;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i) body += '\n';
        body += rest[i];
    }
    out.body = std::string(U::trimWhite(body));
    return out;
}

}  // namespace vorn::AskAgentReply
