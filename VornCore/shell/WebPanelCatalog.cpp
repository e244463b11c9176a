/*
 * Joins the configured panels with a fixed list of built-in entries, which also serves to reserve
 * their names.
 */
#include "VornCore/shell/WebPanelCatalog.h"

namespace vorn::WebPanelCatalog {

const std::vector<Entry>& builtIns() {
    // Built once on the first call, so the returned reference stays valid.
    static const std::vector<Entry> entries{
        {googleMessages, "https://messages.google.com/web", true, false, false},
        {observationViews, "https://views.telvane.com/starfield?viewer=1", true, true, true},
    };
    return entries;
}

bool isBuiltInName(const std::string& name) {
    for (const auto& e : builtIns())
        if (e.name == name) return true;
    return false;
}

std::vector<Entry> fromConfig(const std::vector<VornConfig::Panel>& panels) {
    std::vector<Entry> out;
    for (const auto& p : panels)
        if (!isBuiltInName(p.name)) out.push_back({p.name, p.url});
    for (const auto& e : builtIns()) out.push_back(e);
    return out;
}

}  // namespace vorn::WebPanelCatalog
