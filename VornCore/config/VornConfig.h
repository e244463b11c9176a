#pragma once
// The resolved configuration: one plain value that every feature reads, with a default for every
// field, produced from the text of vorn.toml by resolve() (read, overlay the profiles that match this
// machine, then check and convert every known key). Unknown keys and sections are ignored.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/Result.h"
#include "VornCore/config/ConfigEnv.h"
#include "VornCore/config/ConfigError.h"
#include "VornCore/config/TOMLValue.h"
#include "VornCore/layout/RingNames.h"
#include "VornCore/theme/MotionLevel.h"

namespace vorn {

struct VornConfig {
    struct Panel {
        std::string name;
        std::string url;
        bool operator==(const Panel&) const = default;
    };

    // What a placement rule does with the windows it matches.
    struct RuleAction {
        enum class Kind { workspace, exempt, float_, centre, tall, firstMaster, focus, ambient };
        Kind kind = Kind::exempt;
        int workspace = 0;  // 1 to 9 for Kind::workspace, else 0

        static RuleAction onWorkspace(int n) { return {Kind::workspace, n}; }
        // The action words of a rule, any case, blanks around ignored; none when not an action.
        static std::optional<RuleAction> parse(std::string_view text);
        bool operator==(const RuleAction&) const = default;
    };

    struct Rule {
        std::optional<std::string> bundle;  // bundle identifier
        std::optional<std::string> title;   // window-title pattern
        RuleAction action;
        bool operator==(const Rule&) const = default;
    };

    static constexpr double columnFloor = 500;
    static constexpr std::array<std::string_view, 9> widgetKeys{"cpu", "mem", "wf",   "ssd", "temp",
                                                                 "ai",  "weather", "date", "time"};
    static std::vector<Panel> defaultPanels();

    std::string themeName = "Coral";
    double gapsInner = 9;
    double gapsOuter = 18;
    double sideRailWidth = 150;
    double barHeight = 36;
    bool tvOn = false;
    int64_t tvVolume = 6;
    std::vector<std::string> videos;
    // Where the video tile's player script is fetched from (an http(s) origin).
    std::string tvPlayerHost = "https://www.youtube.com";
    std::string wallpaperDir = "~/Pictures/Vorn";
    std::optional<double> wallpaperCycleSeconds;
    std::optional<int64_t> maxCentreColumns;
    double minColumnWidth = 900;
    bool minColumnWidthClamped = false;
    std::optional<std::string> layoutShape;
    std::vector<std::string> aiDisabled;
    bool aiClaudeLive = false;
    double aiCap5h = 0;
    double aiCapWeek = 0;
    std::string weatherZip;
    std::string weatherUnits = "f";
    // The folder of the user's calendar files (`.ics`, vdir folders inside); empty: none.
    std::string calendarFolder;
    std::vector<std::string> exempt;
    std::set<std::string> widgetsOff;
    bool audioSpectrum = false;
    std::optional<std::string> termFont;
    bool plain = false;
    bool cassette = false;
    std::optional<std::string> messagesProvider;
    double termFontSize = 12;
    // Lines a terminal tile keeps of what scrolled off its screen.
    int termScrollback = 10000;
    MotionLevel motion = MotionLevel::medium;
    std::vector<Panel> panels = defaultPanels();
    std::vector<Rule> rules;
    std::map<std::string, std::string> bindings;
    std::optional<std::vector<std::string>> ringOrder;
    std::map<std::string, std::vector<std::string>> ringSlices;
    std::vector<Ring::ZireKey> ringZire{Ring::ZireKey::rightOption, Ring::ZireKey::ctrlFn};

    bool operator==(const VornConfig&) const = default;

    // The whole pipeline: read, apply the profiles that match `env`, map.
    static Result<VornConfig, ConfigError> resolve(std::string_view text, const ConfigEnv& env);
    // Deep overlay: tables merge key by key to any depth; anything else (arrays too) is replaced.
    static TOMLTable merged(const TOMLTable& base, const TOMLTable& overlay);
    // Whether a profile's match table holds on this machine (`match` null when the profile has none).
    static bool matches(const TOMLValue* match, const ConfigEnv& env);
    // Checks and converts every known key, starting from the defaults. Refusals carry line 0.
    static Result<VornConfig, ConfigError> map(const TOMLTable& root);
};

}  // namespace vorn
