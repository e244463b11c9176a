/*
 * Judges a posted message by its sender first and its content second, then words the verdict for
 * the log. A body of the wrong shape gives the default verdict, ignored, which logLine passes over
 * in silence just as it does an accepted alert.
 */
#include "VornCore/web/PanelBridge.h"

#include <nlohmann/json.hpp>

namespace vorn::PanelBridge {

Verdict judge(const nlohmann::json& body, const Origin& origin, const std::string& bridgeHost) {
    // The host alone would let an http page or another port of the same host raise the alert.
    bool trusted = origin.mainFrame && origin.scheme == "https" && origin.host == bridgeHost &&
                   (origin.port == 0 || origin.port == 443) && !bridgeHost.empty();
    // The sender is settled before the body is looked at. The empty-host test above keeps an unset
    // bridgeHost from matching an origin that has no host.
    if (!trusted) return {Verdict::Kind::refusedOrigin, false, 0};
    if (!body.is_object()) return {};
    if (auto v = body.find("v"); v != body.end() && v->is_number_integer()) {
        // Unsigned values above INT64_MAX are clamped, since the conversion would make them
        // negative in the log.
        int64_t version = v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : v->get<int64_t>();
        if (version != 1) return {Verdict::Kind::unsupportedVersion, false, version};
    }
    auto action = body.find("action");
    if (action == body.end() || !action->is_string() || action->get<std::string>() != "alert") return {};
    auto on = body.find("on");
    // Only a JSON boolean counts; 1 or "true" is ignored.
    if (on == body.end() || !on->is_boolean()) return {};
    return {Verdict::Kind::alert, on->get<bool>(), 0};
}

std::optional<std::string> logLine(const Verdict& verdict, const std::string& panel, const Origin& origin) {
    if (verdict.kind == Verdict::Kind::refusedOrigin)
        return "panel " + panel + ": bridge message refused (origin " + origin.host +
               ", main=" + (origin.mainFrame ? "true" : "false") + ")";
    if (verdict.kind == Verdict::Kind::unsupportedVersion)
        return "panel " + panel + ": bridge v" + std::to_string(verdict.version) + " unsupported";
    return std::nullopt;
}

}  // namespace vorn::PanelBridge
