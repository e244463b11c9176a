// Checking and converting the known keys of the configuration, in a fixed order: the first fault
// ends the mapping, so of several faults the user sees the one of the earliest key.
#include <cmath>

#include "VornCore/config/EchoedInput.h"
#include "VornCore/config/TOML.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/web/PlayerPage.h"

namespace vorn {

namespace {

using Refusal = std::optional<ConfigError>;

// The line is 0 because a TOMLValue carries no position in the text.
ConfigError refusal(std::string message) { return ConfigError{0, std::move(message)}; }

// Gives null both for a missing section and for a key of that name that is not a table, so "gaps =
// 3" leaves the gap defaults in place. The pointer leads into root and holds only while root is
// unchanged.
const TOMLTable* section(const TOMLTable& root, const std::string& name) {
    auto it = root.find(name);
    return it == root.end() ? nullptr : it->second.tbl();
}

// Accepts a null table so that the result of section() can be passed straight in: a missing
// section then looks like a section with no keys.
const TOMLValue* entry(const TOMLTable* table, const std::string& key) {
    if (!table) return nullptr;
    auto it = table->find(key);
    return it == table->end() ? nullptr : &it->second;
}

// A number within [low, high]; a value that is not a number gives `wrongType`, a non-finite or
// out-of-range one `outOfRange`.
Refusal rangedNumber(const TOMLValue* v, double low, double high, const std::string& wrongType,
                     const std::string& outOfRange, double& into) {
    // An absent key is no fault: the default already in the target stays. In these helpers an
    // empty Refusal means success.
    if (!v) return std::nullopt;
    auto n = v->number();
    if (!n) return refusal(wrongType);
    // The finite test is needed because NaN compares false with both bounds and would pass them.
    // The bounds themselves are accepted: with 0 to 200, 200 passes and 200.5 is refused.
    if (!std::isfinite(*n) || *n < low || *n > high) return refusal(outOfRange);
    into = *n;
    return std::nullopt;
}

// Takes a real TOML boolean only; the number 1 or the string "true" is refused with the given
// message.
Refusal boolean(const TOMLValue* v, const std::string& message, bool& into) {
    if (!v) return std::nullopt;
    auto b = v->boolean();
    if (!b) return refusal(message);
    into = *b;
    return std::nullopt;
}

// Trimming serves only to detect a blank string. The text is stored as written, with its outer
// blanks.
Refusal nonBlankString(const TOMLValue* v, const std::string& message, std::optional<std::string>& into) {
    if (!v) return std::nullopt;
    auto s = v->str();
    if (!s || UnicodeText::trimSpaces(*s).empty()) return refusal(message);
    into = *s;
    return std::nullopt;
}

// Wallpaper changes: at least this many seconds apart, at most a week.
constexpr double kMinCycle = 10;
constexpr double kMaxCycle = 604800;

// An empty result stands for manual changes, with no interval. Seconds may be given as a number or
// as a string that reads as one, so 300 and "300" both store 300; the range check below applies to
// both forms.
Refusal wallpaperCycle(const TOMLValue* v, std::optional<double>& into) {
    if (!v) return std::nullopt;
    const std::string wrong = "wallpaper.cycle: \"manual\" or seconds";
    const std::string range = "wallpaper.cycle: \"manual\" or seconds from 10 to 604800";
    std::optional<double> seconds = v->number();
    if (!seconds) {
        auto s = v->str();
        if (!s) return refusal(wrong);
        // The value is cleared rather than left alone, so "manual" holds whatever the target
        // contained before.
        if (*s == "manual") {
            into.reset();
            return std::nullopt;
        }
        seconds = TOML::readDouble(*s);
        if (!seconds) {
            into.reset();
            return std::nullopt;
        }
    }
    // Zero, negative or endless cycles would make a timer that never rests or never fires.
    if (!std::isfinite(*seconds) || *seconds < kMinCycle || *seconds > kMaxCycle) return refusal(range);
    into = *seconds;
    return std::nullopt;
}

// The names are gathered in a local list and moved out only when the last one has passed, so a
// refusal leaves the target untouched. Names are checked and stored in lower case, while the
// message echoes the user's own spelling. Order and duplicates are kept: "AGY" and "agy" give two
// entries.
Refusal aiDisabled(const TOMLValue* v, std::vector<std::string>& into) {
    if (!v) return std::nullopt;
    const TOMLArray* list = v->arr();
    if (!list) return refusal("ai.disabled: expected an array of provider names");
    std::vector<std::string> out;
    for (const auto& element : *list) {
        auto s = element.str();
        if (!s) return refusal("ai.disabled: expected strings");
        std::string lower = UnicodeText::lower(*s);
        if (lower != "claude" && lower != "agy" && lower != "grok") {
            return refusal("ai.disabled: unknown provider \"" + echoedInput(*s) + "\" \u2014 claude, agy, grok");
        }
        out.push_back(lower);
    }
    into = std::move(out);
    return std::nullopt;
}

// Names are stored in lower case, the spelling of widgetKeys, and the set drops repeats: "CPU" and
// "cpu" leave one entry.
Refusal widgetsOff(const TOMLValue* v, std::set<std::string>& into) {
    if (!v) return std::nullopt;
    auto names = v->strArray();
    if (!names) return refusal("widgets.off: expected a list of widget names");
    std::set<std::string> out;
    for (const auto& name : *names) {
        std::string lower = UnicodeText::lower(name);
        bool known = false;
        for (auto key : VornConfig::widgetKeys) known = known || key == lower;
        if (!known) {
            // The list of valid names is built from widgetKeys, so a key added there is accepted
            // and shown here without another change.
            std::string all;
            for (auto key : VornConfig::widgetKeys) all += (all.empty() ? "" : " | ") + std::string(key);
            return refusal("widgets.off: unknown widget '" + echoedInput(name) + "' (" + all + ")");
        }
        out.insert(lower);
    }
    into = std::move(out);
    return std::nullopt;
}

// A configured array replaces the default panels as a whole instead of adding to them, so an empty
// array leaves no panels. When the key is absent or not an array, the defaults stay.
Refusal panels(const TOMLValue* v, std::vector<VornConfig::Panel>& into) {
    const TOMLArray* list = v ? v->arr() : nullptr;
    if (!list) return std::nullopt;
    std::vector<VornConfig::Panel> out;
    for (size_t i = 0; i < list->size(); ++i) {
        const TOMLTable* t = (*list)[i].tbl();
        auto name = t ? entry(t, "name") : nullptr;
        auto url = t ? entry(t, "url") : nullptr;
        if (!name || !url || !name->str() || !url->str()) {
            // Panels are numbered from 1 for the user: the element at index 0 is reported as
            // "panel #1".
            return refusal("panel #" + std::to_string(i + 1) + ": needs name and url");
        }
        out.push_back({*name->str(), *url->str()});
    }
    into = std::move(out);
    return std::nullopt;
}

// Converts the rules in the order of the file and keeps that order. The first bad rule refuses the
// whole list, and the target changes only after the last rule has passed.
Refusal rules(const TOMLValue* v, std::vector<VornConfig::Rule>& into) {
    const TOMLArray* list = v ? v->arr() : nullptr;
    if (!list) return std::nullopt;
    std::vector<VornConfig::Rule> out;
    for (size_t i = 0; i < list->size(); ++i) {
        std::string n = "rule #" + std::to_string(i + 1) + ": ";
        const TOMLTable* t = (*list)[i].tbl();
        if (!t) return refusal(n + "expected a table");
        VornConfig::Rule rule;
        if (auto b = entry(t, "bundle")) rule.bundle = b->str();
        if (auto title = entry(t, "title")) rule.title = title->str();
        // A rule needs something to match on; either of the two is enough.
        if (!rule.bundle && !rule.title) return refusal(n + "needs bundle or title");
        auto a = entry(t, "action");
        // A missing action and one that is not a string both become empty text here, so that the
        // message below has something to quote in each case.
        std::string text = a && a->str() ? *a->str() : std::string();
        auto action = VornConfig::RuleAction::parse(text);
        if (!a || !a->str() || !action) {
            return refusal(n + "bad action '" + echoedInput(text) +
                           "' (exempt | float | workspace N | centre | tall | first-master | focus | ambient)");
        }
        rule.action = *action;
        out.push_back(std::move(rule));
    }
    into = std::move(out);
    return std::nullopt;
}

// The keys of this table are of two sorts: "zire", "order" and "agents" have a meaning of their
// own, and any other key names a ring and lists its slices. The table is a sorted map, so of
// several faults the one with the lowest key in byte order is reported, not the first in the file.
// Fields are written as the loop runs, so a refusal can leave some of them changed.
Refusal ring(const TOMLTable* table, VornConfig& c) {
    if (!table) return std::nullopt;
    for (const auto& [key, value] : *table) {
        if (key == "zire") {
            const std::string message =
                "ring.zire: one or a list of right_option | right_command | right_control | fn | ctrl_fn | off";
            // A single string is wrapped in a list of one, so that the loop below serves both
            // forms.
            TOMLArray list;
            if (value.str()) list.push_back(value);
            else if (value.arr()) list = *value.arr();
            else return refusal(message);
            // An empty list is refused; switching the keys off takes the explicit word "off".
            if (list.empty()) return refusal(message);
            std::vector<Ring::ZireKey> keys;
            for (const auto& element : list) {
                auto s = element.str();
                auto k = s ? fromRaw<Ring::ZireKey>(UnicodeText::lower(*s)) : std::nullopt;
                if (!k) return refusal(message);
                // "off" is valid but adds no key. Alone it leaves ringZire empty, which replaces
                // the default pair; next to "fn" it has no effect and only fn remains.
                if (*k != Ring::ZireKey::off) keys.push_back(*k);
            }
            c.ringZire = std::move(keys);
            continue;
        }
        // The shape is checked before the key is looked at, so "agents" with a value that is not a
        // list of strings gets this message and not the one about the live ring.
        auto names = value.strArray();
        if (!names) return refusal("ring." + echoedInput(key) + ": expected a list of names");
        if (key == "order") {
            // An empty list still sets ringOrder, which keeps it distinct from a configuration
            // that gives no order at all.
            std::vector<std::string> order;
            for (const auto& name : *names) order.push_back(UnicodeText::lower(name));
            c.ringOrder = std::move(order);
        } else if (key == "agents") {
            return refusal("ring.agents: the agents ring is live \u2014 it takes no list (drop it from ring.order to hide it)");
        } else {
            // The message spells the limit out as a number, so it has to change together with
            // Ring::slots.
            if (names->size() > static_cast<size_t>(Ring::slots)) {
                return refusal("ring." + echoedInput(key) +
                               ": at most 8 slices, clockwise from 12 (\"\" leaves a point empty)");
            }
            // The ring's name is lowered but its slices are stored as written, empty strings
            // included, because the place in the list is the position on the ring. Keys that
            // differ only in case share one entry: "Media" sorts before "media", so the latter's
            // list wins.
            c.ringSlices[UnicodeText::lower(key)] = *names;
        }
    }
    return std::nullopt;
}

// Only the type is checked here; neither the key nor the bound text is interpreted. One value that
// is not a string refuses the whole table, and the target is then left as it was.
Refusal bindings(const TOMLTable* table, std::map<std::string, std::string>& into) {
    if (!table) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : *table) {
        auto s = value.str();
        if (!s) return refusal("bindings." + echoedInput(key) + ": expected a string");
        out[key] = *s;
    }
    into = std::move(out);
    return std::nullopt;
}

// Writes into c while it goes, so after a refusal c is partly filled and must be thrown away, as
// map() does. Moving a block changes which fault is reported first.
Refusal mapInto(const TOMLTable& root, VornConfig& c) {
    Refusal r;
    // The theme can be a plain string or a table with a "name" string. In the table form the name
    // is required.
    if (auto t = root.find("theme"); t != root.end()) {
        if (auto s = t->second.str()) {
            c.themeName = *s;
        } else if (const TOMLTable* table = t->second.tbl()) {
            auto name = entry(table, "name");
            if (!name || !name->str()) return refusal("theme: expected a name");
            c.themeName = *name->str();
        }
    }

    const TOMLTable* gaps = section(root, "gaps");
    if ((r = rangedNumber(entry(gaps, "inner"), 0, 200, "gaps.inner: expected a number",
                          "gaps.inner: a number from 0 to 200", c.gapsInner))) return r;
    if ((r = rangedNumber(entry(gaps, "outer"), 0, 200, "gaps.outer: expected a number",
                          "gaps.outer: a number from 0 to 200", c.gapsOuter))) return r;

    const TOMLTable* chrome = section(root, "chrome");
    if ((r = rangedNumber(entry(chrome, "side_rail_width"), 40, 600, "chrome.side_rail_width: expected a number",
                          "chrome.side_rail_width: a number from 40 to 600", c.sideRailWidth))) return r;
    if ((r = rangedNumber(entry(chrome, "bar_height"), 16, 200, "chrome.bar_height: expected a number",
                          "chrome.bar_height: a number from 16 to 200", c.barHeight))) return r;
    if ((r = boolean(entry(chrome, "plain"), "chrome.plain: expected true/false", c.plain))) return r;
    if ((r = boolean(entry(chrome, "cassette"), "chrome.cassette: expected true/false", c.cassette))) return r;

    // A value that is not a string takes the same path as an unknown word, so both get one
    // message.
    if (auto v = entry(section(root, "perf"), "motion")) {
        auto level = v->str() ? parseMotionLevel(*v->str()) : std::nullopt;
        if (!level) return refusal("perf.motion: expected \"low\", \"medium\" or \"high\"");
        c.motion = *level;
    }

    if ((r = nonBlankString(entry(section(root, "messages"), "provider"),
                            "messages.provider: a command line, e.g. \"/usr/local/bin/my-provider\"",
                            c.messagesProvider))) return r;

    const TOMLTable* term = section(root, "term");
    if ((r = nonBlankString(entry(term, "font"), "term.font: expected a font name, e.g. \"MesloLGS NF\"", c.termFont)))
        return r;
    if ((r = rangedNumber(entry(term, "font_size"), 8, 32, "term.font_size: a number from 8 to 32",
                          "term.font_size: a number from 8 to 32", c.termFontSize))) return r;
    if (auto v = entry(term, "scrollback")) {
        // An integer is required, so 5000.0 is refused. The bounds are checked before the
        // conversion to int below, which therefore cannot overflow; 0 is allowed.
        auto n = v->integer();
        if (!n || *n < 0 || *n > 100000) return refusal("term.scrollback: a number of lines from 0 to 100000");
        c.termScrollback = int(*n);
    }

    if ((r = boolean(entry(section(root, "audio"), "spectrum"), "audio.spectrum: expected true/false",
                     c.audioSpectrum))) return r;

    const TOMLTable* tv = section(root, "tv");
    if ((r = boolean(entry(tv, "on"), "tv.on: expected true/false", c.tvOn))) return r;
    if (auto v = entry(tv, "videos")) {
        auto ids = v->strArray();
        if (!ids) return refusal("tv.videos: expected a list of video ids");
        c.videos = *ids;
    }
    // A scratch value is needed because rangedNumber writes a double while tvVolume is an integer.
    double volume = 0;
    if (auto v = entry(tv, "volume")) {
        if ((r = rangedNumber(v, 0, 100, "tv.volume: expected a number 0\u2013100",
                              "tv.volume: expected a number 0\u2013100", volume))) return r;
        // The fraction is cut off, not rounded, after the range check: 6.9 becomes 6, and 100.5
        // has already been refused.
        c.tvVolume = static_cast<int64_t>(std::trunc(volume));
    }
    if (auto v = entry(tv, "player_host")) {
        auto origin = v->str() ? PlayerPage::playerOrigin(*v->str()) : std::nullopt;
        if (!origin) return refusal("tv.player_host: expected an http(s) origin such as \"https://www.youtube.com\"");
        // What is stored is the origin returned by playerOrigin, not the user's own text.
        c.tvPlayerHost = *origin;
    }

    const TOMLTable* wallpaper = section(root, "wallpaper");
    if (auto v = entry(wallpaper, "dir")) {
        if (!v->str()) return refusal("wallpaper.dir: expected a path string");
        c.wallpaperDir = *v->str();
    }
    if ((r = wallpaperCycle(entry(wallpaper, "cycle"), c.wallpaperCycleSeconds))) return r;

    const TOMLTable* layout = section(root, "layout");
    if (auto v = entry(layout, "shape")) {
        auto shape = v->str() ? DeskShape::fromSpec(*v->str()) : std::nullopt;
        if (!shape) return refusal("layout.shape: expected e.g. \"2 | 1 1 | 2\" or \"1 | 4r | 1\"");
        // The shape is stored in the form that the parsed DeskShape writes back, so readers of
        // layoutShape get text that has been through the parser.
        c.layoutShape = shape->spec();
    }
    double width = 0;
    if (auto v = entry(layout, "min_column_width")) {
        if ((r = rangedNumber(v, 200, 2000, "layout.min_column_width: expected 200\u20132000",
                              "layout.min_column_width: expected 200\u20132000", width))) return r;
        // Widths from 200 up to the floor of 500 are accepted but raised, and the flag records
        // that. 300 gives 500 with the flag set, 500 gives 500 without it, and 900 stays 900.
        c.minColumnWidth = std::max(width, VornConfig::columnFloor);
        c.minColumnWidthClamped = width < VornConfig::columnFloor;
    }
    if (auto v = entry(layout, "max_centre_columns")) {
        // Only an integer will do, so 2.0 is refused. Without the key the optional stays empty.
        auto n = v->integer();
        if (!n || *n < 1 || *n > 4) return refusal("layout.max_centre_columns: expected 1-4");
        c.maxCentreColumns = *n;
    }

    const TOMLTable* ai = section(root, "ai");
    if ((r = aiDisabled(entry(ai, "disabled"), c.aiDisabled))) return r;
    if ((r = boolean(entry(ai, "claude_live"), "ai.claude_live: expected true or false", c.aiClaudeLive))) return r;
    // Each pair joins a key to the field it fills, so both caps share the same check; cap_5h is
    // checked first.
    for (auto [key, into] : {std::pair{"cap_5h", &c.aiCap5h}, std::pair{"cap_week", &c.aiCapWeek}}) {
        if (auto v = entry(ai, key)) {
            auto n = v->number();
            // Written as a negated comparison so that NaN is refused along with negative numbers;
            // a plain "less than 0" would let NaN through. Zero is accepted.
            if (!n || !(*n >= 0)) return refusal("ai." + std::string(key) + ": expected a number");
            *into = *n;
        }
    }

    const TOMLTable* weather = section(root, "weather");
    if (auto v = entry(weather, "zip")) {
        if (!v->str()) return refusal("weather.zip: expected a string");
        c.weatherZip = *v->str();
    }
    if (auto v = entry(weather, "units")) {
        // A value that is not a string becomes empty text, which the next line refuses like any
        // other unknown unit.
        std::string units = v->str() ? UnicodeText::lower(*v->str()) : std::string();
        if (units != "f" && units != "c") return refusal("weather.units: \"f\" or \"c\"");
        c.weatherUnits = units;
    }

    if (auto v = entry(section(root, "calendar"), "folder")) {
        if (!v->str()) return refusal("calendar.folder: expected a string");
        c.calendarFolder = *v->str();
    }

    if (auto v = entry(section(root, "exempt"), "apps")) {
        auto apps = v->strArray();
        if (!apps) return refusal("exempt.apps: expected a list of bundle ids");
        c.exempt = *apps;
    }
    if ((r = widgetsOff(entry(section(root, "widgets"), "off"), c.widgetsOff))) return r;

    // Returns the value itself, whatever its kind. section() would give null for "panel" and
    // "rule", since they are arrays and not tables.
    auto top = [&](const char* key) -> const TOMLValue* {
        auto it = root.find(key);
        return it == root.end() ? nullptr : &it->second;
    };
    if ((r = panels(top("panel"), c.panels))) return r;
    if ((r = rules(top("rule"), c.rules))) return r;
    // ring() gets the whole configuration because it fills three fields: ringZire, ringOrder and
    // ringSlices.
    if ((r = ring(section(root, "ring"), c))) return r;
    if ((r = bindings(section(root, "bindings"), c.bindings))) return r;
    return std::nullopt;
}

}  // namespace

// Starts from a default-built VornConfig, so keys that are absent keep their defaults. On a
// refusal the partly filled value is dropped, and the caller gets either a complete configuration
// or the error.
Result<VornConfig, ConfigError> VornConfig::map(const TOMLTable& root) {
    VornConfig c;
    if (auto fault = mapInto(root, c)) return unexpected(*fault);
    return c;
}

}  // namespace vorn
