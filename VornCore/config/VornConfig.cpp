/*
 * Supplies the default panels and turns the text of a rule's action into a RuleAction, trying the
 * fixed words first and the two-word workspace form last.
 */
#include "VornCore/config/VornConfig.h"

#include "VornCore/config/WebPanelCatalog.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::vector<VornConfig::Panel> VornConfig::defaultPanels() {
    // The addresses come from the catalogue on each call, so a VornConfig takes the sites in force
    // when it is built.
    return {Panel{"CLAUDE", WebPanelCatalog::claudeURL()}, Panel{"MESSAGES\u00b7G", WebPanelCatalog::messagesURL()}};
}

std::optional<VornConfig::RuleAction> VornConfig::RuleAction::parse(std::string_view text) {
    std::string word(UnicodeText::trimSpaces(UnicodeText::lower(text)));
    if (word == "exempt") return RuleAction{Kind::exempt};
    if (word == "float") return RuleAction{Kind::float_};
    if (word == "centre" || word == "center") return RuleAction{Kind::centre};
    if (word == "tall") return RuleAction{Kind::tall};
    if (word == "first-master" || word == "first_master" || word == "firstmaster") return RuleAction{Kind::firstMaster};
    if (word == "focus") return RuleAction{Kind::focus};
    if (word == "ambient") return RuleAction{Kind::ambient};

    // Empty pieces are dropped, so several spaces between "workspace" and "3" still give two
    // pieces. The pieces are views into word, which must outlive them.
    std::vector<std::string_view> pieces;
    std::string_view rest = word;
    while (!rest.empty()) {
        size_t at = rest.find(' ');
        std::string_view piece = rest.substr(0, at);
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
    }
    if (pieces.size() != 2 || pieces[0] != "workspace") return std::nullopt;
    long long n = 0;
    if (!UnicodeText::parseInt64(pieces[1], n) || n < 1 || n > 9) return std::nullopt;
    return onWorkspace(static_cast<int>(n));
}

}  // namespace vorn
