/*
 * Builds the panel catalogue from the addresses in sites(), which are read again on each call, so
 * a changed site shows up in the next list.
 */
#include "VornCore/config/WebPanelCatalog.h"

namespace vorn::WebPanelCatalog {

Sites& sites() {
    static Sites value;
    return value;
}

std::string claudeURL() { return sites().claude; }

std::string messagesURL() { return sites().messages + "/web"; }

std::vector<Entry> builtIns() {
    return {
        {googleMessages, messagesURL(), true, false, false},
        {observationViews, sites().views + "/starfield?viewer=1", true, true, true},
    };
}

bool isBuiltInName(const std::string& name) {
    for (const auto& e : builtIns())
        if (e.name == name) return true;
    return false;
}

// Configured panels keep their order. A name is dropped only if it equals a built-in one exactly,
// case included.
std::vector<Entry> fromConfig(const std::vector<VornConfig::Panel>& panels) {
    std::vector<Entry> out;
    for (const auto& p : panels)
        if (!isBuiltInName(p.name)) out.push_back({p.name, p.url});
    for (const auto& e : builtIns()) out.push_back(e);
    return out;
}

}  // namespace vorn::WebPanelCatalog
