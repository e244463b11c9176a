#pragma once
// The catalogue of web panels the menu lists: the configured panels (a configured panel cannot take
// a built-in entry's name) followed by the two built-in entries. The sites the catalogue's pages come
// from are one program-wide value, set once at start-up before any panel opens.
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

// The scheme and host (and port) of each catalogue page, without a trailing slash.
struct Sites {
    std::string claude = "https://claude.ai";
    std::string messages = "https://messages.google.com";
    std::string views = "https://views.telvane.com";
};
Sites& sites();

std::string claudeURL();
std::string messagesURL();
std::vector<Entry> builtIns();
bool isBuiltInName(const std::string& name);
std::vector<Entry> fromConfig(const std::vector<VornConfig::Panel>& panels);

}  // namespace vorn::WebPanelCatalog
