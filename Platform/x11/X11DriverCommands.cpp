/*
 * Registers the desk driver's commands, each a closure that turns a JSON request into a JSON
 * answer or an error string. The closures that work on the desk share its ownership, so it lives
 * as long as the driver keeps them. State and screenshots are gathered here from the desk's own
 * queries, while pointer and key commands are passed with their name to DeskInputCommands. A
 * screenshot first lets the program settle, then captures display by display into PNG files and
 * answers with their paths.
 */
#include "Platform/x11/X11DriverCommands.h"

#include <nlohmann/json.hpp>

#include "Platform/desk/DriverCommands.h"
#include "Platform/desk/DeskInputCommands.h"
#include "Platform/x11/X11Desk.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Pasteboard.h"

namespace vorn::X11DriverCommands {

namespace {

using nlohmann::json;

// Origin and size, not two corners: a window at 100, 50 of 800 by 600 gives [100, 50, 800, 600].
json rectJson(const CGRect& r) { return json::array({r.minX(), r.minY(), r.width(), r.height()}); }

json state(X11Desk& desk) {
    json out;
    out["displays"] = json::array();
    for (auto& d : desk.displaysWithVisibleFrames())
        out["displays"].push_back({{"id", d.display.id}, {"name", d.display.name}, {"frame", rectJson(d.display.frame)},
                                   {"visible", rectJson(d.visible)}, {"asleep", d.display.asleep}});
    out["applications"] = json::array();
    for (auto& a : desk.applications())
        out["applications"].push_back({{"pid", a.pid}, {"name", a.name}, {"bundle", a.bundle},
                                       {"policy", activationPolicyName(a.policy)}, {"hidden", a.hidden}});
    out["windows"] = json::array();
    // Only the desk's clients are listed, so the layer and own fields are constants here.
    for (auto& c : desk.clients())
        out["windows"].push_back({{"window", c.window}, {"pid", c.pid}, {"app", c.app}, {"title", c.title},
                                  {"frame", rectJson(c.frame)}, {"layer", 0}, {"onScreen", !c.minimized},
                                  {"minimized", c.minimized}, {"fullScreen", c.fullScreen}, {"own", false},
                                  {"hung", c.hung}});
    auto front = desk.frontmostApplication();
    out["frontmost"] = front ? json(front->processIdentifier) : json(nullptr);
    CGPoint m = desk.mouseLocation();
    out["mouse"] = json::array({m.x, m.y});
    out["backend"] = "x11";
    out["secureInput"] = desk.secureInput();
    return out;
}

// The request's own folder wins over shotDir. The first display that fails ends the command with
// an error, and the files written before it stay on disk.
Result<json, std::string> screenshot(X11Desk& desk, const std::string& shotDir, const json& req) {
    std::string dir = req.value("dir", shotDir);
    if (!Paths::makeDirectories(dir)) return unexpected("cannot make the folder " + dir);
    json files = json::array();
    for (auto& d : desk.displays()) {
        // Compared as JSON values, so the type counts: 2 finds display 2, while the string "2"
        // matches none and ends in the error below. Without the key, each display is captured.
        if (req.contains("display") && req["display"] != json(d.id)) continue;
        std::string path = Paths::join(dir, "display-" + std::to_string(d.id) + ".png");
        Bitmap shot = desk.capture(d.frame);
        if (!shot.isValid()) return unexpected("the screen of display " + std::to_string(d.id) + " could not be read");
        if (auto written = shot.writePNG(path); !written) return unexpected(written.error());
        files.push_back(path);
    }
    if (files.empty()) return unexpected(std::string("no such display"));
    return json{{"files", files}};
}

}  // namespace

void install(DriverCommands& driver, std::shared_ptr<X11Desk> desk, std::string shotDir, std::function<void()> settle) {
    driver.addCommand("state", [desk](const json&) -> Result<json, std::string> { return state(*desk); });
    driver.addCommand("screenshot", [desk, shotDir, settle](const json& req) {
        // settle may be empty, and calling an empty std::function throws.
        if (settle) settle();
        return screenshot(*desk, shotDir, req);
    });
    driver.addCommand("pasteboard", [](const json&) -> Result<json, std::string> {
        // What a paste would insert: the general pasteboard's text (the CLIPBOARD's), null when it holds none.
        auto text = Pasteboard::general().string();
        return json{{"string", text ? json(*text) : json(nullptr)}};
    });
    // The closures keep the bare pointer cmd, which stays valid because it points at string
    // literals.
    for (const char* cmd : {"mouse", "click", "drag", "scroll"})
        driver.addCommand(cmd, [desk, cmd](const json& req) { return DeskInputCommands::pointer(*desk, cmd, req); });
    for (const char* cmd : {"key", "flags"})
        driver.addCommand(cmd, [desk, cmd](const json& req) { return DeskInputCommands::key(*desk, cmd, req); });
}

}  // namespace vorn::X11DriverCommands
