#pragma once
// The script-message bridge of a trusted web panel: what a posted message asks, given where it came
// from. Only the main frame of an https page on the panel's own host and default port may speak.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vorn::PanelBridge {

struct Origin {
    std::string scheme;
    std::string host;
    int port = 0;  // 0: the scheme's default
    bool mainFrame = true;
};

struct Verdict {
    enum class Kind { alert, refusedOrigin, unsupportedVersion, ignored };
    Kind kind = Kind::ignored;
    bool on = false;      // alert: raise or clear
    int64_t version = 0;  // unsupportedVersion
};

Verdict judge(const nlohmann::json& body, const Origin& origin, const std::string& bridgeHost);
// "panel <name>: bridge message refused (origin <host>, main=<true|false>)" or
// "panel <name>: bridge v<v> unsupported"; none for a verdict that is not logged.
std::optional<std::string> logLine(const Verdict& verdict, const std::string& panel, const Origin& origin);

}  // namespace vorn::PanelBridge
