// The desk driver's commands: each request line is read field by field and acts on the desk.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/audio/MicrophoneAccess.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskCalendar.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskInputCommands.h"
#include "Platform/simdesk/DeskRenderer.h"
#include "Platform/desk/ThermalState.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/files/Paths.h"

namespace vorn {

namespace {

using nlohmann::json;
using Answer = Result<json, std::string>;

// The same order that rect() reads, so a frame taken from the state answer can be sent back in a
// frame command.
json rectJson(const CGRect& rect) { return json::array({rect.minX(), rect.minY(), rect.width(), rect.height()}); }

// A missing key and a malformed value both give nullopt, and the caller words the refusal. Sizes
// are not checked here: a caller that cannot take an empty rectangle tests for it itself.
std::optional<CGRect> rect(const json& req, const char* key) {
    if (!req.contains(key)) return std::nullopt;
    const json& v = req[key];
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    for (auto& x : v)
        if (!x.is_number()) return std::nullopt;
    return CGRect(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
}

// Runs one request against the desk. handle() builds it for a single call, and it holds only
// references, to the desk and to the driver's folder name, so it must not outlive either. Its
// methods answer with a JSON object, to which handle() adds "ok", or with the text of a refusal.
class Commands {
public:
    Commands(Desk& desk, const std::string& shotDir) : desk_(desk), shotDir_(shotDir) {}

    // Commands that have something to report return from their own branch; the plain switches act
    // and fall through to the empty object at the end. Fields read with req.value() take a default
    // when absent, but throw when they have the wrong type, and handle() turns that into a "bad
    // field" answer.
    Answer run(const std::string& cmd, const json& req) {
        if (cmd == "state") return state();
        if (cmd == "pasteboard") {
            // With "string", another application copies that text first. The answer: what a paste
            // would insert, the general pasteboard's text, null when it holds none.
            if (req.contains("string")) {
                // Checked before the pasteboard is cleared, so a refused request leaves its
                // contents in place.
                if (!req["string"].is_string()) return unexpected(std::string("string must be a text"));
                Pasteboard::general().clearContents();
                Pasteboard::general().setString(req["string"].get<std::string>());
            }
            auto text = Pasteboard::general().string();
            // null keeps "holds no text" apart from a text that is empty.
            return json{{"string", text ? json(*text) : json(nullptr)}};
        }
        if (cmd == "calendar") {
            // The desk's calendar: the fields given change it; the answer is the calendar now.
            json change = req;
            change.erase("cmd");
            // With no key but "cmd" in the request nothing is changed, which makes the bare
            // command a plain read of the calendar.
            if (auto c = DeskCalendar::apply(change, "calendar"); !c) return unexpected(c.error());
            return DeskCalendar::describe();
        }
        if (cmd == "open") return open(req);
        if (cmd == "launch") return launch(req);
        if (cmd == "quit" || cmd == "activate" || cmd == "hide" || cmd == "unhide") return appAction(cmd, req);
        if (cmd == "behaviour") return behaviour(req);
        if (cmd == "close" || cmd == "frame" || cmd == "minimize" || cmd == "fullscreen" || cmd == "focus" ||
            cmd == "tab" || cmd == "select-tab" || cmd == "sheets" || cmd == "title" || cmd == "script" ||
            cmd == "corner-radius")
            return windowAction(cmd, req);
        if (cmd == "mouse" || cmd == "click" || cmd == "drag" || cmd == "scroll") return DeskInputCommands::pointer(desk_, cmd, req);
        if (cmd == "key" || cmd == "flags") return DeskInputCommands::key(desk_, cmd, req);
        if (cmd == "gesture") return gesture(req);
        if (cmd == "display") return display(req);
        if (cmd == "screenshot") return screenshot(req);
        if (cmd == "save") return save(req);
        if (cmd == "expose") return expose(req);
        if (cmd == "banner" || cmd == "banners" || cmd == "banner-list") return notifications(cmd, req);
        if (cmd == "sleep" || cmd == "wake") {
            // The displays change first, so whoever hears the notification posted next already
            // finds them in their new state.
            desk_.setDisplaysAsleep(cmd == "sleep");
            // The machine's own sleep and wake, which the audio and network users hear.
            desk_.workspaceCenter().post(cmd == "sleep" ? "NSWorkspaceWillSleepNotification" : "NSWorkspaceDidWakeNotification");
        }
        else if (cmd == "lock" || cmd == "unlock") desk_.setScreenLocked(cmd == "lock");
        else if (cmd == "screensaver") desk_.setScreensaverRunning(req.value("running", true));
        else if (cmd == "trust") desk_.setTrusted(req.value("trusted", true));
        else if (cmd == "developer-tools") {
            // A missing state, or one that is not text, becomes an empty name and ends in the same
            // refusal as an unknown one, instead of throwing.
            std::string state = req.contains("state") && req["state"].is_string() ? req["state"].get<std::string>() : "";
            if (state == "granted") desk_.setDeveloperTools(Desk::DeveloperTools::granted);
            else if (state == "missing") desk_.setDeveloperTools(Desk::DeveloperTools::missing);
            else if (state == "unavailable") desk_.setDeveloperTools(Desk::DeveloperTools::unavailable);
            else return unexpected(std::string("state must be granted, missing or unavailable"));
        }
        else if (cmd == "reduce-motion") {
            if (req.contains("on") && !req["on"].is_boolean()) return unexpected(std::string("on must be true or false"));
            // Without "on" the command switches the setting on; only an explicit false switches it
            // off. The type is tested by hand above so that the refusal can name the field.
            desk_.setReduceMotion(!req.contains("on") || req["on"].get<bool>());
        }
        else if (cmd == "screen-capture") {
            if (req.contains("granted") && !req["granted"].is_boolean())
                return unexpected(std::string("granted must be true or false"));
            // As with reduce-motion, leaving the field out means true.
            desk_.setScreenCaptureGranted(!req.contains("granted") || req["granted"].get<bool>());
        }
        else if (cmd == "microphone") {
            // The two fields are independent: a request may carry either one, and what it leaves
            // out is not touched.
            if (req.contains("state")) {
                auto state = req["state"].is_string() ? microphoneNamed(req["state"].get<std::string>()) : std::nullopt;
                if (!state) return unexpected(std::string("state must be notDetermined, authorized, denied or restricted"));
                desk_.setMicrophone(*state);
            }
            if (req.contains("grantOnRequest")) {
                if (!req["grantOnRequest"].is_boolean()) return unexpected(std::string("grantOnRequest must be true or false"));
                desk_.setMicrophoneGrantOnRequest(req["grantOnRequest"].get<bool>());
            }
        }
        else if (cmd == "thermal") {
            // A missing state is looked up as an empty name, whereas a state that is not text
            // throws and is answered as a bad field.
            auto state = thermalStateNamed(req.value("state", std::string()));
            if (!state) return unexpected(std::string("state must be nominal, fair, serious or critical"));
            desk_.setThermalState(static_cast<int>(*state));
        }
        else if (cmd == "space") desk_.switchSpace();
        else if (cmd == "secure-input") desk_.disableTapsForUserInput();
        else return unexpected("unknown command \"" + cmd + "\"");
        // Reached by the commands with nothing to report; handle() makes it {"ok":true}.
        return json::object();
    }

private:
    // Finds the application a request means by "app", either a pid or a name. Both must belong to
    // a running application; otherwise the refusal quotes the value as JSON, so a name appears in
    // quotation marks and a pid does not.
    Result<pid_t, std::string> app(const json& req) {
        if (!req.contains("app")) return unexpected(std::string("app is missing"));
        const json& a = req["app"];
        if (a.is_number_integer()) {
            pid_t pid = a.get<pid_t>();
            if (desk_.application(pid)) return pid;
        } else if (a.is_string()) {
            if (auto pid = desk_.pidForName(a.get<std::string>())) return *pid;
        }
        return unexpected("no running application " + a.dump());
    }

    // The parser stores whole numbers from zero up as unsigned, so -1, 3.0 and "3" are all
    // refused. The number returned belongs to a window that exists at this moment, and
    // windowAction relies on that when it dereferences the window for its script.
    Result<uint32_t, std::string> windowNumber(const json& req) {
        if (!req.contains("window") || !req["window"].is_number_unsigned())
            return unexpected(std::string("window must be a window number"));
        uint32_t n = req["window"].get<uint32_t>();
        if (!desk_.window(n)) return unexpected("no window " + std::to_string(n));
        return n;
    }

    Answer state() {
        json out;
        out["displays"] = json::array();
        for (auto& d : desk_.displays())
            out["displays"].push_back({{"id", d.id}, {"name", d.name}, {"frame", rectJson(d.frame)},
                                       {"visible", rectJson(desk_.visibleFrame(d))}, {"asleep", d.asleep}});
        out["applications"] = json::array();
        // Indexed by pid so that each window below can find its owner's name and hidden flag.
        // Owners added in the window loop serve only that purpose and do not show up under
        // "applications".
        std::map<pid_t, DeskApplication> apps;
        for (auto& a : desk_.applications()) {
            apps[a.pid] = a;
            out["applications"].push_back({{"pid", a.pid}, {"name", a.name}, {"bundle", a.bundle},
                                           {"policy", activationPolicyName(a.policy)}, {"hidden", a.hidden}});
        }
        out["windows"] = json::array();
        for (auto& w : desk_.windows()) {
            // Owners that are no application (the window server's menu bars) are named too.
            if (!apps.count(w.pid))
                if (auto owner = desk_.application(w.pid)) apps[w.pid] = *owner;
            // A window's visibility depends on its application's too, so the flag is passed to
            // onScreen(). The count() test comes first because indexing the map would insert an
            // empty entry; an owner that cannot be found counts as not hidden and gets an empty
            // name.
            bool hidden = apps.count(w.pid) && apps[w.pid].hidden;
            out["windows"].push_back({{"window", w.number}, {"pid", w.pid}, {"app", apps.count(w.pid) ? apps[w.pid].name : ""},
                                      {"title", w.title}, {"frame", rectJson(w.bounds)}, {"layer", w.layer},
                                      {"onScreen", w.onScreen(hidden)}, {"minimized", w.minimized},
                                      {"fullScreen", w.fullScreen}, {"own", w.own}});
        }
        auto front = desk_.frontmost();
        // null when no application is in front.
        out["frontmost"] = front ? json(*front) : json(nullptr);
        CGPoint m = desk_.mouseLocation();
        out["mouse"] = json::array({m.x, m.y});
        return out;
    }

    Answer launch(const json& req) {
        auto app = DeskFile::applicationFromJson(req, "launch");
        if (!app) return unexpected(app.error());
        // The pid can be used as "app" in later requests.
        return json{{"pid", desk_.launch(*app)}};
    }

    Answer open(const json& req) {
        // Read before the application is looked up, so a malformed window never launches anything.
        auto w = DeskFile::windowFromJson(req, "open");
        if (!w) return unexpected(w.error());
        auto pid = app(req);
        // Only a name can start an application. A pid that is not running stays an error, since
        // there is nothing to launch from a number.
        if (!pid) {
            // An application that is not running yet is launched with the window.
            if (!req.contains("app") || !req["app"].is_string()) return unexpected(pid.error());
            DeskApplication a;
            a.name = req["app"].get<std::string>();
            pid = desk_.launch(a);
        }
        // Set here, once the application is known, whatever pid the parsed description held.
        w->pid = *pid;
        auto n = desk_.openWindow(*w);
        if (!n) return unexpected(std::string("the window could not be opened"));
        // A window opened by hand comes with its application in front, unless asked otherwise.
        if (req.value("activate", true)) desk_.focusWindow(*n);
        return json{{"window", *n}, {"pid", *pid}};
    }

    // Notification Center: post a banner, list the banners shown, open or close the full list.
    Answer notifications(const std::string& cmd, const json& req) {
        // These two helpers treat an absent field as empty or false, and refuse one of the wrong
        // type with a message naming it, so the optional fields of a banner need no further
        // handling.
        auto text = [&](const char* key) -> Result<std::string, std::string> {
            if (!req.contains(key)) return std::string();
            if (!req[key].is_string()) return unexpected(std::string(key) + " must be a string");
            return req[key].get<std::string>();
        };
        auto flag = [&](const char* key) -> Result<bool, std::string> {
            if (!req.contains(key)) return false;
            if (!req[key].is_boolean()) return unexpected(std::string(key) + " must be true or false");
            return req[key].get<bool>();
        };
        if (cmd == "banners") {
            json list = json::array();
            for (const auto& b : desk_.banners())
                list.push_back({{"id", b.id}, {"app", b.app}, {"title", b.title}, {"body", b.body},
                                {"stack", b.stack}, {"alert", b.alert}});
            return json{{"banners", list}, {"listOpen", desk_.notificationListOpen()}};
        }
        if (cmd == "banner-list") {
            auto open = flag("open");
            if (!open) return unexpected(open.error());
            desk_.setNotificationListOpen(*open);
            return json::object();
        }
        DeskBanner banner;
        // Pairs each key with the member it fills, so the four texts share one check. Another text
        // field of the banner only needs a pair added here.
        for (auto [key, field] : {std::pair{"id", &banner.id}, std::pair{"app", &banner.app},
                                  std::pair{"title", &banner.title}, std::pair{"body", &banner.body}}) {
            auto value = text(key);
            if (!value) return unexpected(value.error());
            *field = *value;
        }
        // The only field a banner must have; an empty "app" counts as missing too.
        if (banner.app.empty()) return unexpected(std::string("app is missing"));
        auto stack = flag("stack"), alert = flag("alert");
        if (!stack) return unexpected(stack.error());
        if (!alert) return unexpected(alert.error());
        banner.stack = *stack;
        banner.alert = *alert;
        return json{{"id", desk_.postBanner(banner)}};
    }

    Answer appAction(const std::string& cmd, const json& req) {
        auto pid = app(req);
        if (!pid) return unexpected(pid.error());
        // The last arm stands for unhide without testing for it. run() sends only these four
        // commands here, so one more added there needs an arm of its own, or it would unhide the
        // application.
        bool ok = cmd == "quit" ? desk_.terminate(*pid)
                  : cmd == "activate" ? desk_.activate(*pid)
                  : cmd == "hide" ? desk_.hide(*pid)
                                  : desk_.unhide(*pid);
        if (!ok) return unexpected(cmd + " refused");
        return json::object();
    }

    Answer behaviour(const json& req) {
        auto pid = app(req);
        if (!pid) return unexpected(pid.error());
        auto current = desk_.application(*pid);
        // The present values serve as defaults, so a request changes only what it names: {"hung":
        // true} leaves the latency as it is. `current` is dereferenced untested because app() has
        // just resolved this pid.
        double latency = req.value("latency", current->latency);
        if (latency < 0) return unexpected(std::string("latency must not be negative"));
        // The frame script keys ("refusesMoves", "sizeIncrement", "drift", "writeDelay"...) apply to
        // the application's windows that have no script of their own.
        auto script = DeskFile::scriptFromJson(req, current->script, "behaviour");
        if (!script) return unexpected(script.error());
        // Nothing has been changed up to here. A "hung" of the wrong type throws while the
        // arguments are being evaluated, hence before the call, so a refused request leaves both
        // the behaviour and the script alone.
        desk_.setBehaviour(*pid, latency, req.value("hung", current->hung));
        desk_.setApplicationScript(*pid, *script);
        return json::object();
    }

    // Resolves the window first, then lets each branch store the desk's verdict in `ok`; a false
    // one becomes a common refusal at the end that names the command and the window. Malformed
    // fields return their own message at once, and "tab" returns early because it has a window
    // number to report.
    Answer windowAction(const std::string& cmd, const json& req) {
        auto n = windowNumber(req);
        if (!n) return unexpected(n.error());
        bool ok = false;
        if (cmd == "close") ok = desk_.closeWindow(*n);
        else if (cmd == "frame") {
            auto r = rect(req, "frame");
            if (!r) return unexpected(std::string("frame must be [x, y, width, height]"));
            ok = desk_.setFrameByApplication(*n, *r);
        } else if (cmd == "minimize") ok = desk_.setMinimized(*n, req.value("minimized", true));
        else if (cmd == "fullscreen") ok = desk_.setFullScreen(*n, req.value("fullScreen", true));
        else if (cmd == "focus") ok = desk_.focusWindow(*n);
        else if (cmd == "select-tab") ok = desk_.selectTab(*n);
        else if (cmd == "sheets") ok = desk_.setSheets(*n, req.value("count", 1));
        else if (cmd == "title") {
            if (!req.contains("title") || !req["title"].is_string()) return unexpected(std::string("title must be a string"));
            ok = desk_.setTitle(*n, req["title"].get<std::string>());
        } else if (cmd == "corner-radius") {
            if (!req.contains("radius") || !req["radius"].is_number()) return unexpected(std::string("radius must be a number"));
            ok = desk_.setCornerRadius(*n, req["radius"].get<double>());
        } else if (cmd == "script") {
            // The window's own script is the starting point for the new one, or a default script
            // when it has none. The script of its application is not consulted.
            auto current = desk_.window(*n);
            WindowScript base = current->script.value_or(WindowScript{});
            auto script = DeskFile::scriptFromJson(req, base, "script");
            if (!script) return unexpected(script.error());
            ok = desk_.setWindowScript(*n, *script);
        }
        else if (cmd == "tab") {
            // The number answered is that of the new tab, which later requests can name as their
            // "window".
            auto tab = desk_.addTab(*n, req.value("title", std::string("Untitled")));
            if (!tab) return unexpected(std::string("the window takes no tab"));
            return json{{"window", *tab}};
        }
        if (!ok) return unexpected(cmd + " refused for window " + std::to_string(*n));
        return json::object();
    }

    // Builds an event by hand from the request and posts it to the desk. "type" may be one of the
    // names below or a bare number, so an event type that has no name here can still be sent.
    Answer gesture(const json& req) {
        static const std::map<std::string, CGEventType> kinds = {
            {"rotate", 18}, {"begin", 19}, {"end", 20},       {"gesture", 29},  {"magnify", 30},
            {"swipe", 31},  {"smartMagnify", 32}, {"quickLook", 33}, {"pressure", 34}, {"dock", 38}};
        // The number the table gives for swipe, used when the request names no type.
        CGEventType type = 31;
        if (req.contains("type")) {
            const json& t = req["type"];
            if (t.is_number_unsigned()) type = t.get<CGEventType>();
            else if (t.is_string() && kinds.count(t.get<std::string>())) type = kinds.at(t.get<std::string>());
            else return unexpected("unknown gesture type " + t.dump());
        }
        auto e = CGEventCreate(type);
        // The event happens where the pointer is; a test that wants it elsewhere moves the mouse
        // first.
        e->location = desk_.mouseLocation();
        e->deltaX = req.value("dx", 0.0);
        e->deltaY = req.value("dy", 0.0);
        e->phase = req.value("phase", 0);
        // Elements that are not whole numbers are skipped rather than refused, and so is a
        // "touches" that is no array.
        if (req.contains("touches") && req["touches"].is_array())
            for (auto& t : req["touches"])
                if (t.is_number_integer()) e->touchPhases.push_back(t.get<int>());
        if (req.contains("fields") && req["fields"].is_object())
            for (auto& [k, v] : req["fields"].items()) {
                // JSON keys are text, so the number of an event field is written as a string:
                // {"fields": {"7": 2}} sets field 7.
                int field = std::atoi(k.c_str());
                // The spelling of the number picks the store: 2 goes to the integers and 2.0 to
                // the doubles. Values that are not numbers are ignored.
                if (v.is_number_integer()) e->integers[field] = v.get<int64_t>();
                else if (v.is_number()) e->doubles[field] = v.get<double>();
            }
        desk_.post(e);
        return json::object();
    }

    Answer display(const json& req) {
        std::string action = req.value("action", std::string());
        // Handled before the id is asked for, because a new display gets its number only from the
        // desk, in the answer.
        if (action == "add") {
            auto d = DeskFile::displayFromJson(req, "display");
            if (!d) return unexpected(d.error());
            return json{{"id", desk_.addDisplay(*d)}};
        }
        if (!req.contains("id") || !req["id"].is_number_unsigned()) return unexpected(std::string("id must be a display number"));
        uint32_t id = req["id"].get<uint32_t>();
        bool ok = false;
        if (action == "remove") ok = desk_.removeDisplay(id);
        else if (action == "resize") {
            auto r = rect(req, "frame");
            // rect() lets empty sizes through, so a display without area is turned away here.
            if (!r || r->isEmpty()) return unexpected(std::string("frame must be [x, y, width, height]"));
            ok = desk_.setDisplayFrame(id, *r);
        } else if (action == "move") {
            // Clamped before the conversion to size_t, where -1 would otherwise turn into a huge
            // index.
            ok = desk_.moveDisplay(id, size_t(std::max(0, req.value("index", 0))));
        } else {
            return unexpected(std::string("action must be add, remove, resize or move"));
        }
        if (!ok) return unexpected("no display " + std::to_string(id));
        return json::object();
    }

    // The Dock's Mission Control, App Exposé and Show Desktop, and their end.
    Answer expose(const json& req) {
        static const std::map<std::string, std::string> modes = {{"mission_control", "AXExposeShowAllWindows"},
                                                                 {"app_windows", "AXExposeShowFrontWindows"},
                                                                 {"show_desktop", "AXExposeShowDesktop"},
                                                                 {"normal", "AXExposeExit"}};
        // A missing mode is looked up as an empty name, which is not in the table, and gets the
        // same refusal as an unknown one.
        auto mode = modes.find(req.value("mode", std::string()));
        if (mode == modes.end()) return unexpected(std::string("mode must be mission_control, app_windows, show_desktop or normal"));
        // The Dock is an application of the simulated desk like the others and is told by a
        // notification. If it has quit or was never launched, the command is refused.
        auto dock = desk_.pidForName("com.apple.dock");
        if (!dock || !desk_.notifyApplication(*dock, mode->second)) return unexpected(std::string("the Dock is not running"));
        return json::object();
    }

    Answer screenshot(const json& req) {
        // Renders one PNG for each display, or just for the one whose id is in "display". Files
        // are named after the display id, so a second screenshot into the same folder uses the
        // same paths.
        std::string dir = req.value("dir", shotDir_);
        if (!Paths::makeDirectories(dir)) return unexpected("cannot make the folder " + dir);
        json files = json::array();
        for (auto& d : desk_.displays()) {
            // Compared as JSON values, so a "display" that is not a number matches none and ends
            // in the "no such display" refusal below instead of throwing.
            if (req.contains("display") && req["display"] != json(d.id)) continue;
            std::string path = Paths::join(dir, "display-" + std::to_string(d.id) + ".png");
            auto written = DeskRenderer::renderDisplay(desk_, d.id, path, req.value("scale", 0.0));
            // The first failure ends the command; images of displays already rendered stay in the
            // folder, though the answer does not list them.
            if (!written) return unexpected(written.error());
            files.push_back(path);
        }
        if (files.empty()) return unexpected(std::string("no such display"));
        return json{{"files", files}};
    }

    // The desk as it is now, written as a desk file to "path" (one a restart can load).
    Answer save(const json& req) {
        // There is no default path, unlike the folder for screenshots.
        if (!req.contains("path") || !req["path"].is_string() || req["path"].get<std::string>().empty())
            return unexpected(std::string("save needs a path"));
        const std::string path = req["path"].get<std::string>();
        if (auto written = DeskFile::saveFile(desk_, path); !written) return unexpected(written.error());
        return json{{"path", path}};
    }

    Desk& desk_;
    const std::string& shotDir_;
};

}  // namespace

// Parses the line, picks who serves the command and wraps the result. Commands added through
// DriverCommands are looked up first, so they win over a built-in one of the same name and also
// work without a simulated desk. Refusals and wrongly typed fields alike come back as {"ok":
// false, "error": ...}.
std::string DeskDriver::handle(const std::string& line) {
    // With exceptions switched off, text that is not JSON yields a discarded value, which is
    // tested below together with JSON that is not an object.
    json req = json::parse(line, nullptr, false);
    json out;
    if (req.is_discarded() || !req.is_object()) {
        out = {{"ok", false}, {"error", "a request is one JSON object on one line"}};
    } else if (!req.contains("cmd") || !req["cmd"].is_string()) {
        out = {{"ok", false}, {"error", "cmd is missing"}};
    } else {
        try {
            std::string cmd = req["cmd"].get<std::string>();
            const Command* extra = command(cmd);
            Answer answer = json::object();
            if (extra) answer = (*extra)(req);
            else if (desk_) answer = Commands(*desk_, shotDir_).run(cmd, req);
            // Without a simulated desk only the commands served for the real window system remain.
            else answer = unexpected(cmd + " is simulator-only: this desk is a real X display");
            // "ok" is written after the command's own fields, so a field of that name in the
            // answer would be replaced.
            if (answer) {
                out = *answer;
                out["ok"] = true;
            } else {
                out = {{"ok", false}, {"error", answer.error()}};
            }
        } catch (const json::exception& e) {
            // A field of the wrong type read with a default (json::value) lands here.
            out = {{"ok", false}, {"error", std::string("bad field: ") + e.what()}};
        }
    }
    // The indent of -1 keeps the answer on one line, as the line protocol needs, and line feeds
    // inside texts are escaped. Invalid UTF-8, in a window title for instance, is replaced instead
    // of throwing; that matters because this call stands outside the try block.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vorn
