/*
 * Gives the parsed page out in two forms: shown flattens it into display lines, title first and
 * links last, and drive returns it as JSON.
 */
#include "Platform/web/TextPage.h"

namespace vorn {

std::vector<std::string> TextPage::shown() const {
    std::vector<std::string> lines;
    if (!page_.title.empty()) lines.push_back(page_.title);
    for (const auto& block : page_.blocks) lines.push_back(block);
    for (const auto& link : page_.links) lines.push_back("\u2192 " + link.text + (link.newWindow ? " \u2197" : ""));
    return lines;
}

nlohmann::json TextPage::drive(WebView&, const nlohmann::json&) {
    // Made an array explicitly, so a page without links reports [] and not null.
    nlohmann::json links = nlohmann::json::array();
    for (const auto& link : page_.links)
        links.push_back({{"text", link.text}, {"href", link.href}, {"newWindow", link.newWindow}});
    return {{"title", page_.title}, {"blocks", page_.blocks}, {"links", links}};
}

}  // namespace vorn
