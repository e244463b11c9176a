/*
 * Writes the first configuration file as one string. build() turns its three inputs into TOML
 * text, places them in a fixed list of lines and joins the list with line feeds. The line order
 * carries meaning: the reader assigns a key line to the last header above it, so a line moved past
 * a header changes section. Commented-out samples therefore carry their own header, or stand at
 * the end under [bindings].
 */
#include "VornCore/config/DefaultConfigText.h"

#include <algorithm>

#include "VornCore/config/TOMLString.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/config/WebPanelCatalog.h"

namespace vorn::DefaultConfigText {

namespace {
// The count must not be negative, as the cast would make it huge. The notes after volume, cycle
// and units line up this way: 10 + 21, 16 + 15 and 11 + 20 characters all end at 31.
std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
}  // namespace

std::string build(std::string_view themeName, bool tvOn, std::vector<std::string> exemptApps) {
    // The value arrives already quoted, hence the quotes inside the fallback. An empty name is
    // writable and gives "" rather than Coral.
    std::string theme = TOMLString::quoted(themeName).value_or("\"Coral\"");
    std::string videos;
    // The first id opens with a quote alone and later ones with a comma before it, so no comma
    // trails. The ids are not escaped, so kVideos must hold no quote or backslash.
    for (auto id : kVideos) videos += (videos.empty() ? "\"" : ", \"") + std::string(id) + "\"";
    // Sorting makes the output independent of the caller's order; the list is a copy, and
    // duplicates stay.
    std::sort(exemptApps.begin(), exemptApps.end());
    std::string apps;
    for (const auto& app : exemptApps) {
        // The separator depends on what was written so far, not on the index, so a refused first
        // entry leaves no leading comma.
        if (auto q = TOMLString::quoted(app)) apps += (apps.empty() ? "" : ", ") + *q;
    }
    // Every element needs its comma: two adjacent literals without one would merge into a single
    // line.
    const std::vector<std::string> lines{
        "# Vorn configuration \u2014 edited by hand or by Vorn itself (theme, tv, exempt write back here).",
        "# Saved changes hot-reload; an invalid file is ignored and the last good one stays active",
        "# (the diagnostic lands in Vorn's log).",
        "",
        "[theme]",
        "name = " + theme + blanks(14) + "# Horizon | Classic | Steel | Ember | Nebula | Glacier | Slate | Coral",
        "",
        "[gaps]",
        "inner = 9",
        "outer = 18",
        "",
        "# Chrome sizes apply at launch (restart Vorn after changing).",
        "[chrome]",
        "side_rail_width = 150",
        "bar_height = 36",
        "",
        "[tv]",
        std::string("on = ") + (tvOn ? "true" : "false"),
        "volume = 6" + blanks(21) + "# 0\u2013100; the TV opens at this volume (0 = muted)",
        "videos = [" + videos + "]",
        "",
        "[wallpaper]",
        "dir = \"~/Pictures/Vorn\"",
        "cycle = \"manual\"" + blanks(15) + "# or seconds between changes, e.g. cycle = \"300\"",
        "",
        "# Weather in the bar \u2014 Open-Meteo, free and keyless. Set your zip; click the WX pill.",
        "[weather]",
        "zip = \"\"",
        "units = \"f\"" + blanks(20) + "# f | c",
        "",
        "# Bar widgets \u2014 flip them with the \u2699 cap at the right end of the bar, or list the ones to",
        "# hide here. Names: cpu | mem | wf | ssd | temp | ai | weather | date | time",
        "[widgets]",
        "off = []",
        "",
        "[exempt]",
        "apps = [" + apps + "]",
        "",
        "[[panel]]",
        "name = \"CLAUDE\"",
        "url = \"" + WebPanelCatalog::claudeURL() + "\"",
        "",
        "[[panel]]",
        "name = \"MESSAGES\u00b7G\"",
        "url = \"" + WebPanelCatalog::messagesURL() + "\"",
        "",
        "# Centre-column cap for the master-centre layout (auto: 2 on >=3000 px tiles, 1 otherwise),",
        "# and the narrowest a centre column may be before Vorn stacks instead of splitting. The same",
        "# floor decides which shapes the layout picker offers and how much room a pinned window",
        "# reserves \u2014 lower it to fit more, narrower tiles. It applies to SIDE stacks as well, so",
        "# nothing on the desk is ever narrower than this. 500 px is the hard floor: ask for less and",
        "# Vorn quietly raises it, because below that an app's own toolbars start pushing its content",
        "# out of view.",
        "# [layout]",
        "# max_centre_columns = 2",
        "# min_column_width = 900",
        "",
        "# Placement rules \u2014 matched in order when a window is discovered.",
        "# action: \"exempt\" | \"float\" | \"workspace N\" | \"centre\" | \"tall\" | \"first-master\"",
        "[[rule]]",
        "bundle = \"com.googlecode.iterm2\"",
        "action = \"first-master\"" + blanks(16) + "# out of the box the terminal leads",
        "",
        "# [[rule]]",
        "# bundle = \"com.apple.iCal\"",
        "# action = \"workspace 3\"",
        "",
        "# Profiles overlay any section when EVERY match key holds on this machine.",
        "# match keys: local_host_name, model (\"Mac15,9\" or \"Mac15*\"), display_count, displays (Vorn display keys).",
        "# [[profile]]",
        "# match = { display_count = 1 }",
        "# gaps = { inner = 5, outer = 10 }",
        "# chrome = { side_rail_width = 118, bar_height = 30 }",
        "",
        "# Key bindings \u2014 every action rebindable, hot-reloaded. \u2726 = the `hyper` modifier set.",
        "# Action names: the cheat sheet (\u2726H) shows them all; chords are e.g. \"hyper t\", \"ctrl alt cmd u\",",
        "# \"hyper shift j\". With a Caps-Lock Hyper source (Karabiner), set: hyper = \"ctrl alt shift cmd\".",
        "[bindings]",
        "# hyper = \"ctrl alt cmd\"",
        "# cycle_wallpaper = \"hyper b\"",
        "# cheat_sheet = \"hyper h\"",
    };
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The line feed goes before each line but the first, so none follows the last.
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace vorn::DefaultConfigText
