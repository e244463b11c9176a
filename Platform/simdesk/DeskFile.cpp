/*
 * Turns a JSON description into a simulated desk and writes a desk back out in the same form.
 * Loading has two phases: a Reader checks the fields and fills plain structs and local variables,
 * and only when everything is sound are the settings, displays, applications, windows and hot keys
 * put on the desk. A fault found while reading therefore leaves the desk as it was. The Reader
 * also serves the single-object functions, which check one window, application, script or display
 * without a desk. Describing walks the desk and emits keys the Reader accepts, so a saved
 * description can be loaded again.
 */
#include "Platform/simdesk/DeskFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "Platform/audio/MicrophoneAccess.h"
#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/simdesk/DeskCalendar.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/desk/ThermalState.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/Color.h"

namespace vorn::DeskFile {

namespace {

using nlohmann::json;

// Reads one description field by field; the first fault is kept with the place it was found.
class Reader {
public:
    // The prefix opens every message. Whole desk files use the default; the single-object
    // functions pass an empty one, so their messages begin with the place the caller named.
    explicit Reader(std::string prefix = "desk file: ") : prefix_(std::move(prefix)) {}
    // Empty means no fault so far, which is how fail() knows whether it is recording the first
    // one.
    std::string error;

    // Builds the dotted place used in messages: "displays[0]" and "id" give "displays[0].id",
    // while an empty place, meaning the top level, gives just the key.
    static std::string at(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }

    // Returns false in every case, so a check can record its fault and leave in one return
    // statement or sit inside an && chain.
    bool fail(const std::string& where, const std::string& what) {
        if (error.empty()) error = prefix_ + where + " " + what;
        return false;
    }
    // Like the other optional field readers, this treats an absent key as success and leaves `out`
    // alone, so whatever the caller put there beforehand acts as the default. A null value is not
    // the same as an absent key and is refused.
    template <class T>
    bool number(const json& o, const char* key, T& out, const std::string& where) {
        if (!o.contains(key)) return true;
        const json& v = o[key];
        if (!v.is_number()) return fail(at(where, key), "must be a number");
        // The JSON library converts numbers without a range check, so integers are tested before
        // the conversion. It keeps non-negative parsed integers as unsigned and negative ones as
        // signed, hence two branches. For a 32-bit signed field 2147483647 passes and 2147483648
        // fails; for an unsigned field -1 fails because it lies below the minimum of 0. A
        // fraction, and even 3.0, is stored as floating point and refused.
        if constexpr (std::is_integral_v<T>) {
            bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max())
                        : v.is_number_integer()
                            ? v.get<int64_t>() >= int64_t(std::numeric_limits<T>::min()) &&
                                  (v.get<int64_t>() < 0 || uint64_t(v.get<int64_t>()) <= uint64_t(std::numeric_limits<T>::max()))
                            : false;
            if (!fits) return fail(at(where, key), "must be a whole number in range");
        }
        out = v.get<T>();
        return true;
    }
    bool boolean(const json& o, const char* key, bool& out, const std::string& where) {
        if (!o.contains(key)) return true;
        if (!o[key].is_boolean()) return fail(at(where, key), "must be true or false");
        out = o[key].get<bool>();
        return true;
    }
    bool text(const json& o, const char* key, std::string& out, const std::string& where) {
        if (!o.contains(key)) return true;
        if (!o[key].is_string()) return fail(at(where, key), "must be a string");
        out = o[key].get<std::string>();
        return true;
    }
    // Unlike its neighbours this needs the key to be present, because indexing a const JSON object
    // with a missing key is undefined. Callers test contains() first. The length must match
    // exactly, and on a bad element `out` may hold the numbers read before it.
    bool numbers(const json& o, const char* key, size_t n, std::vector<double>& out, const std::string& where) {
        const json& v = o[key];
        if (!v.is_array() || v.size() != n) return fail(at(where, key), "must be a list of " + std::to_string(n) + " numbers");
        out.clear();
        for (auto& x : v) {
            if (!x.is_number()) return fail(at(where, key), "must be a list of " + std::to_string(n) + " numbers");
            out.push_back(x.get<double>());
        }
        return true;
    }
    // The optional stays unset when the key is absent, which lets the caller decide whether a
    // missing rectangle is a fault. The list is x, y, width, height; a zero width or height passes
    // here and only negative ones are refused.
    bool rect(const json& o, const char* key, std::optional<CGRect>& out, const std::string& where) {
        if (!o.contains(key)) return true;
        std::vector<double> v;
        if (!numbers(o, key, 4, v, where)) return false;
        if (v[2] < 0 || v[3] < 0) return fail(at(where, key), "must not have a negative size");
        out = CGRect(v[0], v[1], v[2], v[3]);
        return true;
    }
    // Reads width and height without looking at their sign, so a caller that cares must check it,
    // as script() does for the size increment.
    bool size(const json& o, const char* key, std::optional<CGSize>& out, const std::string& where) {
        if (!o.contains(key)) return true;
        std::vector<double> v;
        if (!numbers(o, key, 2, v, where)) return false;
        out = CGSize{v[0], v[1]};
        return true;
    }
    // Checks only that the value is a list, if there is one. The elements are checked by whoever
    // walks them, who may then index the value without testing its type again.
    bool list(const json& o, const char* key, const std::string& where) {
        if (!o.contains(key)) return true;
        return o[key].is_array() || fail(at(where, key), "must be a list");
    }

    // Reads a node and, recursively, its children. A child is built in a local and moved into its
    // parent only when its whole subtree was sound, and its place grows with each level, as in
    // "children[0].children[2]".
    bool node(const json& o, DeskNode& out, const std::string& where, int depth) {
        if (!o.is_object()) return fail(where, "must be an object");
        // Bounds the recursion, so that a deeply nested description ends in a message rather than
        // using up the stack. A window's direct children start at depth 0, so 33 levels are
        // accepted and the next one fails.
        if (depth > 32) return fail(where, "is nested too deeply");
        if (!text(o, "role", out.role, where) || !text(o, "subrole", out.subrole, where) ||
            !text(o, "title", out.title, where) || !text(o, "description", out.description, where) ||
            !list(o, "children", where))
            return false;
        if (o.contains("children"))
            for (size_t i = 0; i < o["children"].size(); ++i) {
                DeskNode child;
                if (!node(o["children"][i], child, where + ".children[" + std::to_string(i) + "]", depth + 1)) return false;
                out.children.push_back(std::move(child));
            }
        return true;
    }

    bool display(const json& o, DeskDisplay& d, const std::string& where) {
        if (!o.is_object()) return fail(where, "must be an object");
        // Read into an optional first, because the display's own frame is a plain rectangle and
        // could not show whether the key was given.
        std::optional<CGRect> frame;
        // The && chain stops at the first faulty field, so fields after it keep their defaults.
        // Callers drop the display when this returns false.
        bool ok = number(o, "id", d.id, where) && rect(o, "frame", frame, where) && rect(o, "visible", d.visible, where) &&
                  text(o, "name", d.name, where) && number(o, "vendor", d.vendor, where) &&
                  number(o, "model", d.model, where) && number(o, "serial", d.serial, where) &&
                  text(o, "uuid", d.uuid, where) && boolean(o, "builtin", d.builtin, where) &&
                  number(o, "scale", d.scale, where) && boolean(o, "asleep", d.asleep, where) &&
                  boolean(o, "reportsNumber", d.reportsNumber, where) &&
                  number(o, "refreshRate", d.refreshRate, where) &&
                  boolean(o, "refusesDesktopPicture", d.refusesDesktopPicture, where) &&
                  text(o, "desktopPicture", d.desktopPicture, where);
        if (!ok) return false;
        // Checked after the chain, so it also covers the default when the key is absent. Written
        // as a negated range so that a NaN, which fails both comparisons, is refused too.
        if (!(d.refreshRate >= 1 && d.refreshRate <= 1000)) return fail(where + ".refreshRate", "must be between 1 and 1000");
        if (!frame) return fail(where + ".frame", "is missing");
        if (frame->isEmpty()) return fail(where + ".frame", "must have a positive size");
        d.frame = *frame;
        return true;
    }

    // The scripted frame behaviour: "refusesMoves", "snapBackAfter", "sizeIncrement", "sizeBase",
    // "drift": {"by": [dx, dy], "every": seconds}, "writeDelay". `found` tells whether any was given.
    bool script(const json& o, WindowScript& out, bool& found, const std::string& where) {
        // Set from the presence of the keys and not from their values, so "refusesMoves": false or
        // "drift": null still counts as a script being given.
        found = false;
        for (const char* key : {"refusesMoves", "snapBackAfter", "sizeIncrement", "sizeBase", "drift", "writeDelay"})
            found = found || o.contains(key);
        // The script holds its base size as a plain value, while size() fills an optional. Going
        // through this local keeps the earlier base size when the key is absent.
        std::optional<CGSize> base;
        if (!boolean(o, "refusesMoves", out.refusesMoves, where) || !number(o, "snapBackAfter", out.snapBackAfter, where) ||
            !size(o, "sizeIncrement", out.sizeIncrement, where) || !size(o, "sizeBase", base, where) ||
            !number(o, "writeDelay", out.writeDelay, where))
            return false;
        if (base) out.sizeBase = *base;
        // These limits look at the merged result, so values that came in with `out` are checked
        // along with those just read. The negated comparisons also turn away NaN.
        if (!(out.snapBackAfter >= 0) || !(out.writeDelay >= 0) || out.snapBackAfter > 3600 || out.writeDelay > 3600)
            return fail(where, "delays must be between 0 and 3600 seconds");
        if (out.sizeIncrement && !(out.sizeIncrement->width >= 0 && out.sizeIncrement->height >= 0))
            return fail(at(where, "sizeIncrement"), "must not be negative");
        if (o.contains("drift")) {
            const json& d = o["drift"];
            std::string at = where + ".drift";
            // An explicit null switches off a drift that `out` already had, while leaving the key
            // out keeps it. Returning here is fine because drift is the last thing read.
            if (d.is_null()) {
                out.drift.reset();
                return true;
            }
            if (!d.is_object()) return fail(at, "must be an object");
            std::vector<double> by;
            if (!d.contains("by")) return fail(at + ".by", "is missing");
            if (!numbers(d, "by", 2, by, at) || !number(d, "every", out.driftEvery, at)) return false;
            // Drifting faster than ten times a second would flood the loop with moves.
            if (!(out.driftEvery >= 0.1)) return fail(at + ".every", "must be at least 0.1 seconds");
            out.drift = CGPoint{by[0], by[1]};
        }
        return true;
    }

    // Reads the application's own fields. Its "windows" are only checked to be a list; load()
    // reads the elements, since windows belong to the plan and not to DeskApplication.
    bool application(const json& o, DeskApplication& app, const std::string& where) {
        if (!o.is_object()) return fail(where, "must be an object");
        // Starts at the default policy, so an absent key passes the same name lookup below as a
        // given one.
        std::string policy = "regular";
        bool ok = number(o, "pid", app.pid, where) && text(o, "name", app.name, where) &&
                  text(o, "bundle", app.bundle, where) && text(o, "policy", policy, where) &&
                  text(o, "color", app.color, where) &&
                  boolean(o, "hidden", app.hidden, where) && number(o, "latency", app.latency, where) &&
                  boolean(o, "hung", app.hung, where) && size(o, "minSize", app.minSize, where) &&
                  boolean(o, "fixedSize", app.fixedSize, where) && list(o, "windows", where);
        if (!ok) return false;
        bool scripted = false;
        if (!script(o, app.script, scripted, where)) return false;
        if (app.pid < 0) return fail(where + ".pid", "must not be negative");
        if (app.latency < 0) return fail(where + ".latency", "must not be negative");
        // One of the two is enough, because "frontmost" may refer to an application by either.
        if (app.name.empty() && app.bundle.empty()) return fail(where, "needs a name or a bundle");
        // An empty colour means none was given and is accepted; anything else must parse as a hex
        // colour.
        if (!app.color.empty() && !Color::fromHex(app.color)) return fail(where + ".color", "must be a colour like #3478f6");
        auto parsed = activationPolicyFromName(policy);
        if (!parsed) return fail(where + ".policy", "must be regular, accessory or prohibited");
        app.policy = *parsed;
        return true;
    }

    // Fills `w` over its defaults and never sets its pid, since the owner is known only once the
    // application is launched. On failure `w` may be partly filled, so callers must not use it.
    bool window(const json& o, DeskWindow& w, const std::string& where) {
        if (!o.is_object()) return fail(where, "must be an object");
        std::optional<CGRect> frame;
        if (!rect(o, "frame", frame, where)) return false;
        // The frame is the one field a window cannot do without. Unlike a display, a window may
        // have a frame of zero size.
        if (!frame) return fail(where + ".frame", "is missing");
        w.bounds = *frame;
        if (!text(o, "title", w.title, where) || !text(o, "role", w.role, where) || !text(o, "subrole", w.subrole, where) ||
            !number(o, "layer", w.layer, where) || !number(o, "alpha", w.alpha, where) ||
            !boolean(o, "minimized", w.minimized, where) || !boolean(o, "fullScreen", w.fullScreen, where) ||
            !boolean(o, "modal", w.modal, where) || !number(o, "sheets", w.sheets, where) ||
            !size(o, "minSize", w.minSize, where) || !size(o, "maxSize", w.maxSize, where) ||
            !boolean(o, "fixedSize", w.fixedSize, where) || !number(o, "appearAfter", w.appearAfter, where) ||
            !boolean(o, "desktop", w.desktop, where) || !list(o, "buttons", where) || !list(o, "children", where) ||
            !number(o, "cornerRadius", w.cornerSize.width, where))
            return false;
        // The description gives a single radius, so it is read into the width and copied to the
        // height. The copy has to follow the read; the sign check below then covers both.
        w.cornerSize.height = w.cornerSize.width;
        if (!number(o, "number", w.number, where)) return false;
        if (w.sheets < 0) return fail(where + ".sheets", "must not be negative");
        if (!(w.cornerSize.width >= 0)) return fail(where + ".cornerRadius", "must not be negative");
        WindowScript scripted;
        bool found = false;
        if (!script(o, scripted, found, where)) return false;
        // The window gets a script of its own only when at least one script key was given.
        // Otherwise the optional stays unset, and describe() writes no script keys for that
        // window.
        if (found) w.script = scripted;
        if (o.contains("buttons")) {
            // Giving the key replaces the default set of buttons: an empty list leaves none, while
            // leaving the key out keeps the default. The flags are combined with OR, so naming a
            // button twice changes nothing.
            w.buttons = 0;
            for (auto& b : o["buttons"]) {
                // An element that is not a string becomes an empty name, which matches no button
                // and so ends in the same message as an unknown name.
                std::string name = b.is_string() ? b.get<std::string>() : "";
                if (name == "close") w.buttons |= CloseButton;
                else if (name == "minimize") w.buttons |= MinimizeButton;
                else if (name == "zoom") w.buttons |= ZoomButton;
                else if (name == "fullScreen") w.buttons |= FullScreenButton;
                else return fail(where + ".buttons", "names close, minimize, zoom or fullScreen");
            }
        }
        if (o.contains("movesItself")) {
            const json& m = o["movesItself"];
            std::string at = where + ".movesItself";
            if (!m.is_object()) return fail(at, "must be an object");
            if (!number(m, "after", w.movesAfter, at) || !rect(m, "to", w.movesItself, at)) return false;
            // A planned move needs a target, so "to" is required once the object is there. "after"
            // may be left out and then keeps the default delay.
            if (!w.movesItself) return fail(at + ".to", "is missing");
        }
        if (o.contains("children"))
            for (size_t i = 0; i < o["children"].size(); ++i) {
                DeskNode n;
                // Depth counts afresh for each direct child, so the nesting limit applies to every
                // subtree separately.
                if (!node(o["children"][i], n, where + ".children[" + std::to_string(i) + "]", 0)) return false;
                w.children.push_back(std::move(n));
            }
        return true;
    }

private:
    std::string prefix_;
};

// Holds a checked application with its windows until the apply phase. They stay apart because the
// windows need the pid that launching the application returns.
struct AppPlan {
    DeskApplication app;
    std::vector<DeskWindow> windows;
};

}  // namespace

// Checks one window on its own. `where` names the object in messages, and the result is either a
// complete window or the first fault.
Result<DeskWindow, std::string> windowFromJson(const json& object, const std::string& where) {
    Reader r("");
    DeskWindow w;
    if (!r.window(object, w, where)) return unexpected(r.error);
    return w;
}

Result<DeskApplication, std::string> applicationFromJson(const json& object, const std::string& where) {
    Reader r("");
    DeskApplication app;
    if (!r.application(object, app, where)) return unexpected(r.error);
    return app;
}

// Changes an existing script: keys that are absent keep their value from `base`. As `base` is a
// copy, a failure leaves the caller's script untouched. With a base drifting every 2 seconds,
// {"writeDelay": 1} keeps the drift and {"drift": null} removes it.
Result<WindowScript, std::string> scriptFromJson(const json& o, WindowScript base, const std::string& where) {
    Reader r("");
    bool found = false;
    // Checked here because script() expects an object; its other callers have already made this
    // test.
    if (!o.is_object()) return unexpected(where + " must be an object");
    if (!r.script(o, base, found, where)) return unexpected(r.error);
    return base;
}

Result<DeskDisplay, std::string> displayFromJson(const json& object, const std::string& where) {
    Reader r("");
    DeskDisplay d;
    if (!r.display(object, d, where)) return unexpected(r.error);
    return d;
}

// Reads the whole text into locals first and touches the desk only after the last check, so an
// error return means none of the desk's settings, displays or applications changed. From the first
// fault on, `ok` keeps the remaining steps from running.
Result<DeskSummary, std::string> load(Desk& desk, const std::string& text) {
    // The last argument turns off exceptions: bad JSON gives a discarded value, which the next
    // line reports as an ordinary error.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return unexpected(std::string("desk file: not valid JSON"));
    if (!doc.is_object()) return unexpected(std::string("desk file: must be a JSON object"));
    Reader r;
    // These initial values are the defaults for a description that leaves the keys out, and they
    // are applied to the desk like given ones. Loading therefore sets these options even when the
    // text does not mention them.
    bool trusted = true, grantOnPrompt = true, privateCall = true, systemWindows = false, reduceMotion = false, screenCapture = true;
    double menuBar = 25;
    DockPreferences dock;
    std::vector<double> mouse;
    std::vector<DeskDisplay> displays;
    std::vector<AppPlan> apps;
    std::string frontmost, thermal = "nominal", developerTools = "unavailable", microphone = "notDetermined";
    bool microphoneGrant = true;
    std::vector<std::array<int64_t, 3>> taken, failing;

    // An empty place marks the top level, so messages name the bare key. The lists are only
    // checked for their type here; their elements are read further down.
    bool ok = r.boolean(doc, "trusted", trusted, "") && r.boolean(doc, "grantOnPrompt", grantOnPrompt, "") &&
              r.boolean(doc, "privateWindowCall", privateCall, "") &&
              r.boolean(doc, "systemWindows", systemWindows, "") && r.boolean(doc, "reduceMotion", reduceMotion, "") &&
              r.boolean(doc, "screenCapture", screenCapture, "") &&
              r.number(doc, "menuBarHeight", menuBar, "") &&
              r.text(doc, "frontmost", frontmost, "") && r.text(doc, "thermalState", thermal, "") &&
              r.text(doc, "developerTools", developerTools, "") && r.text(doc, "microphone", microphone, "") &&
              r.boolean(doc, "microphoneGrantOnRequest", microphoneGrant, "") &&
              r.list(doc, "displays", "") && r.list(doc, "applications", "") &&
              r.list(doc, "hotKeysTaken", "") && r.list(doc, "hotKeyFailures", "");
    // The names are checked now so that the apply phase can dereference the same lookup without a
    // test.
    if (ok && !thermalStateNamed(thermal)) ok = r.fail("thermalState", "must be nominal, fair, serious or critical");
    if (ok && developerTools != "unavailable" && developerTools != "granted" && developerTools != "missing")
        ok = r.fail("developerTools", "must be granted, missing or unavailable");
    if (ok && !microphoneNamed(microphone)) ok = r.fail("microphone", "must be notDetermined, authorized, denied or restricted");
    // numbers() needs the key to exist, hence the test before the call. Without the key the vector
    // stays empty, which later means that the pointer is not moved.
    if (ok && doc.contains("mouse")) ok = r.numbers(doc, "mouse", 2, mouse, "");
    if (ok && doc.contains("dock")) {
        const json& d = doc["dock"];
        ok = d.is_object() ? r.text(d, "orientation", dock.orientation, "dock") && r.boolean(d, "autohide", dock.autohide, "dock") &&
                                 r.number(d, "tilesize", dock.tilesize, "dock")
                           : r.fail("dock", "must be an object");
    }
    if (ok) {
        if (!doc.contains("displays") || doc["displays"].empty()) ok = r.fail("displays", "must list at least one display");
    }
    // Testing `ok` first matters: indexing a non-const JSON object with a missing key would insert
    // a null, and only a passed check above shows that "displays" is there. A display that failed
    // may still be added, but nothing uses the list after a fault.
    for (size_t i = 0; ok && i < doc["displays"].size(); ++i) {
        DeskDisplay d;
        ok = r.display(doc["displays"][i], d, "displays[" + std::to_string(i) + "]");
        displays.push_back(d);
    }
    for (size_t i = 0; ok && doc.contains("applications") && i < doc["applications"].size(); ++i) {
        const json& o = doc["applications"][i];
        std::string where = "applications[" + std::to_string(i) + "]";
        AppPlan plan;
        ok = r.application(o, plan.app, where);
        if (!ok) break;
        // Windows are read in list order and opened in that order later. Their place is nested in
        // the application's, giving messages such as "applications[1].windows[0].frame is
        // missing".
        for (size_t j = 0; ok && o.contains("windows") && j < o["windows"].size(); ++j) {
            DeskWindow w;
            ok = r.window(o["windows"][j], w, where + ".windows[" + std::to_string(j) + "]");
            plan.windows.push_back(w);
        }
        apps.push_back(std::move(plan));
    }
    // Both hot key lists have the same element form, so one loop reads them, each into its own
    // vector.
    for (auto [key, out] : {std::pair{"hotKeysTaken", &taken}, std::pair{"hotKeyFailures", &failing}}) {
        for (size_t i = 0; ok && doc.contains(key) && i < doc[key].size(); ++i) {
            const json& o = doc[key][i];
            std::string where = std::string(key) + "[" + std::to_string(i) + "]";
            // The order is key, modifiers, status. -1 stands for "not given", so a missing or
            // negative key or modifier fails the check below, while a missing status falls back to
            // the invalid hot key error. An element with key 49 and modifiers 256 becomes {49,
            // 256, eventHotKeyInvalidErr}.
            std::array<int64_t, 3> chord{-1, -1, eventHotKeyInvalidErr};
            if (!o.is_object()) ok = r.fail(where, "must be an object");
            else ok = r.number(o, "key", chord[0], where) && r.number(o, "modifiers", chord[1], where) &&
                      r.number(o, "status", chord[2], where);
            if (ok && (chord[0] < 0 || chord[1] < 0)) ok = r.fail(where, "needs a key and modifiers");
            out->push_back(chord);
        }
    }
    // Checked against the applications just read and not those on the desk, because nothing has
    // been launched yet. A name or a bundle matches, and an empty string counts as not given.
    if (ok && !frontmost.empty()) {
        bool known = false;
        for (auto& plan : apps) known = known || plan.app.name == frontmost || plan.app.bundle == frontmost;
        if (!known) ok = r.fail("frontmost", "names no application of the desk");
    }
    if (!ok) return unexpected(r.error);
    // The calendar is read whole and applied only when it is sound, after everything else was read.
    if (doc.contains("calendar"))
        if (auto c = DeskCalendar::apply(doc["calendar"], "calendar"); !c) return unexpected("desk file: " + c.error());

    // Everything read: apply it.
    desk.setTrusted(trusted);
    desk.setGrantOnPrompt(grantOnPrompt);
    desk.setPrivateWindowCall(privateCall);
    desk.setReduceMotion(reduceMotion);
    desk.setScreenCaptureGranted(screenCapture);
    // The dereference relies on the name check above, as does the one for the thermal state.
    desk.setMicrophone(*microphoneNamed(microphone));
    desk.setMicrophoneGrantOnRequest(microphoneGrant);
    desk.setThermalState(static_cast<int>(*thermalStateNamed(thermal)));
    desk.setDeveloperTools(developerTools == "granted"   ? Desk::DeveloperTools::granted
                           : developerTools == "missing" ? Desk::DeveloperTools::missing
                                                         : Desk::DeveloperTools::unavailable);
    desk.setMenuBarHeight(menuBar);
    desk.setDockPreferences(dock);
    desk.setDisplays(displays);
    desk.setSystemWindows(systemWindows);
    // Displays are counted at once; applications and windows are counted as they reach the desk.
    DeskSummary summary{displays.size(), 0, 0};
    for (auto& plan : apps) {
        pid_t pid = desk.launch(plan.app);
        ++summary.applications;
        // Takes a copy, because the pid and the two state flags are changed before the window is
        // opened.
        for (auto w : plan.windows) {
            // Uses the pid that launch returned and not the one in the description, so the window
            // belongs to the application as the desk knows it.
            w.pid = pid;
            // Opened as an ordinary window, then minimised or made full screen as the user would.
            bool minimized = w.minimized, fullScreen = w.fullScreen;
            w.minimized = w.fullScreen = false;
            // A window the desk does not open is left out of the count and does not fail the load.
            // Full screen comes before minimising when a window asks for both.
            if (auto n = desk.openWindow(w)) {
                ++summary.windows;
                if (fullScreen) desk.setFullScreen(*n, true);
                if (minimized) desk.setMinimized(*n, true);
            }
        }
    }
    // A held hot key needs only its key and modifiers; the status is passed on just for the
    // failing ones.
    for (auto& c : taken) desk.holdForeignHotKey(uint32_t(c[0]), uint32_t(c[1]));
    for (auto& c : failing) desk.failHotKey(uint32_t(c[0]), uint32_t(c[1]), int32_t(c[2]));
    // Comes after all launches and windows, so that the chosen application is activated last and a
    // later launch cannot take its place.
    if (!frontmost.empty()) {
        if (auto pid = desk.pidForName(frontmost)) desk.activate(*pid);
    }
    // The pointer is placed by posting a move event, after the displays and windows are in
    // position.
    if (!mouse.empty()) desk.post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{mouse[0], mouse[1]}, kCGMouseButtonLeft));
    return summary;
}

namespace {

// Edges and sizes go out as x, y, width, height, the order in which rect() reads them.
json rectOf(const CGRect& r) { return json::array({r.minX(), r.minY(), r.width(), r.height()}); }
json sizeOf(const CGSize& s) { return json::array({s.width, s.height}); }

// The scripted frame behaviour as the reader takes it.
void putScript(json& o, const WindowScript& s) {
    o["refusesMoves"] = s.refusesMoves;
    o["snapBackAfter"] = s.snapBackAfter;
    o["writeDelay"] = s.writeDelay;
    // The base size is written only together with an increment. Without one, both keys are left
    // out, since the reader would refuse a null.
    if (s.sizeIncrement) {
        o["sizeIncrement"] = sizeOf(*s.sizeIncrement);
        o["sizeBase"] = sizeOf(s.sizeBase);
    }
    if (s.drift) o["drift"] = {{"by", json::array({s.drift->x, s.drift->y})}, {"every", s.driftEvery}};
}

}  // namespace

// Builds the description from the desk's present state, with the keys load() reads. Optional
// values are written only when set, because the reader takes an absent key as unset but reports a
// null as a fault.
json describe(const Desk& desk) {
    json doc = json::object();
    doc["trusted"] = desk.trusted();
    doc["privateWindowCall"] = desk.privateWindowCall();
    doc["systemWindows"] = desk.systemWindows();
    doc["screenCapture"] = desk.screenCaptureGranted();
    doc["microphone"] = microphoneName(desk.microphone());
    doc["microphoneGrantOnRequest"] = desk.microphoneGrantOnRequest();
    doc["reduceMotion"] = desk.reduceMotion();
    doc["developerTools"] = desk.developerTools() == Desk::DeveloperTools::granted   ? "granted"
                            : desk.developerTools() == Desk::DeveloperTools::missing ? "missing"
                                                                                     : "unavailable";
    doc["menuBarHeight"] = desk.menuBarHeight();
    const DockPreferences dock = desk.dockPreferences();
    doc["dock"] = {{"orientation", dock.orientation}, {"autohide", dock.autohide}, {"tilesize", dock.tilesize}};
    const CGPoint mouse = desk.mouseLocation();
    doc["mouse"] = json::array({mouse.x, mouse.y});
    doc["displays"] = json::array();
    for (const DeskDisplay& d : desk.displays()) {
        json o = {{"id", d.id},         {"frame", rectOf(d.frame)}, {"name", d.name},
                  {"vendor", d.vendor}, {"model", d.model},         {"serial", d.serial},
                  {"uuid", d.uuid},     {"builtin", d.builtin},     {"scale", d.scale},
                  {"asleep", d.asleep}, {"reportsNumber", d.reportsNumber}, {"refreshRate", d.refreshRate}};
        if (d.visible) o["visible"] = rectOf(*d.visible);
        if (!d.desktopPicture.empty()) o["desktopPicture"] = d.desktopPicture;
        if (d.refusesDesktopPicture) o["refusesDesktopPicture"] = true;
        doc["displays"].push_back(std::move(o));
    }
    // Front to back in the desk; a description lists them back to front (the last ends in front).
    std::vector<DeskWindow> windows = desk.windows();
    // Reversed once for all applications. The filter below keeps this order, so each application's
    // windows are listed back to front and opening them in turn rebuilds their stacking.
    std::reverse(windows.begin(), windows.end());
    doc["applications"] = json::array();
    for (const DeskApplication& app : desk.applications()) {
        // The desk's own process is left out; loading would otherwise launch it as one more
        // application.
        if (app.pid == desk.selfPid()) continue;
        json o = {{"pid", app.pid}, {"name", app.name}, {"bundle", app.bundle},
                  {"policy", activationPolicyName(app.policy)}, {"hidden", app.hidden}, {"latency", app.latency},
                  {"hung", app.hung}, {"fixedSize", app.fixedSize}};
        if (!app.color.empty()) o["color"] = app.color;
        if (app.minSize) o["minSize"] = sizeOf(*app.minSize);
        putScript(o, app.script);
        o["windows"] = json::array();
        for (const DeskWindow& w : windows) {
            // Keeps this application's windows and drops those marked as own or chrome and those
            // not shown.
            if (w.pid != app.pid || w.own || w.chrome || !w.shown) continue;
            // A full screen window is written with the frame it had before, because load() opens
            // it as an ordinary window and then makes it full screen. One that was at [100, 100,
            // 800, 600] keeps that frame beside "fullScreen": true, and so has it to return to.
            json win = {{"number", w.number},       {"frame", rectOf(w.frameBeforeFullScreen && w.fullScreen ? *w.frameBeforeFullScreen : w.bounds)},
                        {"title", w.title},          {"role", w.role},
                        {"subrole", w.subrole},      {"layer", w.layer},
                        {"alpha", w.alpha},          {"minimized", w.minimized},
                        {"fullScreen", w.fullScreen}, {"modal", w.modal},
                        {"sheets", w.sheets},        {"fixedSize", w.fixedSize},
                        {"desktop", w.desktop},      {"cornerRadius", w.cornerSize.width}};
            if (w.minSize) win["minSize"] = sizeOf(*w.minSize);
            if (w.maxSize) win["maxSize"] = sizeOf(*w.maxSize);
            // Written only for a window with its own script, so that reading it back does not give
            // one to the others.
            if (w.script) putScript(win, *w.script);
            o["windows"].push_back(std::move(win));
        }
        doc["applications"].push_back(std::move(o));
    }
    // Written only when the front application is one of those listed, since load() refuses a name
    // it does not find there. The bundle stands in for an empty name, and load() matches either.
    if (auto front = desk.frontmost())
        for (const DeskApplication& app : desk.applications())
            if (app.pid == *front && app.pid != desk.selfPid()) doc["frontmost"] = app.name.empty() ? app.bundle : app.name;
    return doc;
}

// Writes the description with an indent of two and a final newline. The result is that of the
// atomic write, so its failure reaches the caller.
Result<void, std::string> saveFile(const Desk& desk, const std::string& path) {
    return writeFileAtomically(path, describe(desk).dump(2) + "\n");
}

// An unreadable file is reported with its path and the same prefix as other faults, before the
// desk is touched. Everything else is left to load().
Result<DeskSummary, std::string> loadFile(Desk& desk, const std::string& path) {
    auto text = readWholeFile(path);
    if (!text) return unexpected("desk file: cannot read " + path);
    return load(desk, *text);
}

}  // namespace vorn::DeskFile
