#pragma once
// The catalogue of web panels the menu lists: the configured panels (a configured panel cannot take
// a built-in entry's name) followed by the two built-in entries.
#include <string>
#include <vector>

#include "VornCore/config/VornConfig.h"

namespace vorn::WebPanelCatalog {

struct Entry {
    std::string name;
    std::string url;
    bool builtIn = false;
    bool autoplayMedia = false;
    bool bridge = false;
    bool operator==(const Entry&) const = default;
};

inline constexpr const char* googleMessages = "GOOGLE MESSAGES";
inline constexpr const char* observationViews = "OBSERVATION VIEWS";

const std::vector<Entry>& builtIns();
bool isBuiltInName(const std::string& name);
std::vector<Entry> fromConfig(const std::vector<VornConfig::Panel>& panels);

}  // namespace vorn::WebPanelCatalog
