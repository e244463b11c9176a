#include <gtest/gtest.h>

#include <functional>

#include "VornCore/config/EchoedInput.h"
#include "VornCore/config/VornConfig.h"

namespace vorn {
namespace {

// An empty environment, for cases whose result must not depend on the machine the tests run on.
const ConfigEnv kNoEnv{};

// Resolves text that the caller expects to be accepted. The check is EXPECT and not ASSERT because
// ASSERT returns without a value, which a function returning VornConfig cannot do. A refusal
// therefore marks the test as failed and hands back the defaults, so the caller's later checks
// still read a valid object.
VornConfig resolved(const std::string& text, const ConfigEnv& env = kNoEnv) {
    auto r = VornConfig::resolve(text, env);
    EXPECT_TRUE(r.has_value()) << text << " -> " << (r ? "" : r.error().description());
    return r ? *r : VornConfig();
}

// One text that must resolve, with a predicate over the result. The predicate gives only true or
// false, so a failure names the text and not the field that differed.
struct Accepted {
    const char* text;
    std::function<bool(const VornConfig&)> holds;
};

TEST(VornConfigMap, EmptyFileGivesEveryDefault) {
    VornConfig c = resolved("");
    EXPECT_EQ(c, VornConfig());
    EXPECT_EQ(c.themeName, "Coral");
    EXPECT_EQ(c.gapsInner, 9);
    EXPECT_EQ(c.gapsOuter, 18);
    EXPECT_EQ(c.minColumnWidth, 900);
    EXPECT_EQ(c.motion, MotionLevel::medium);
    EXPECT_EQ(c.termScrollback, 10000);
    // This has to stop the test on failure, since the lines after it index the second panel.
    ASSERT_EQ(c.panels.size(), 2u);
    EXPECT_EQ(c.panels[1].name, "MESSAGES\u00b7G");
    // The size counts UTF-8 bytes, not characters: 8 for MESSAGES, 2 for the middle dot and 1 for
    // G make 11. It pins the encoding of the dot as well as the name.
    EXPECT_EQ(c.panels[1].name.size(), 11u);
    // Only the last four characters are compared. A URL shorter than that would wrap the
    // subtraction and make substr throw.
    EXPECT_EQ(c.panels[1].url.substr(c.panels[1].url.size() - 4), "/web");
    EXPECT_EQ(c.ringZire, (std::vector<Ring::ZireKey>{Ring::ZireKey::rightOption, Ring::ZireKey::ctrlFn}));
}

// A section or panel list of the wrong type is ignored and leaves its defaults, as with gaps = 5
// or panel = 3. A wrong type on a known key inside a section is refused instead, which the table
// of refusals covers.
TEST(VornConfigMap, AcceptsAndConverts) {
    using K = VornConfig::RuleAction::Kind;
    // Several rows pin a conversion rather than a plain copy. A volume of 50.9 is cut to 50, a
    // player host loses its trailing slash, and a layout shape gets its spacing normalised. A
    // minimum column width of 300 is accepted but raised to 500 with the clamped flag set, while
    // 2000 passes through with the flag clear. A wallpaper cycle of "300" is read as a number, and
    // "soon" leaves no cycle at all.
    const Accepted cases[] = {
        {"theme = \"Ember\"", [](auto& c) { return c.themeName == "Ember"; }},
        {"[theme]\nname = \"Ember\"", [](auto& c) { return c.themeName == "Ember"; }},
        {"theme = 3", [](auto& c) { return c.themeName == "Coral"; }},
        {"gaps = 5", [](auto& c) { return c.gapsInner == 9 && c.gapsOuter == 18; }},
        {"[gaps]\ninner = 4\nouter = 0.5", [](auto& c) { return c.gapsInner == 4 && c.gapsOuter == 0.5; }},
        {"[gaps]\ninner = 200", [](auto& c) { return c.gapsInner == 200; }},
        {"[chrome]\nside_rail_width = 118\nbar_height = 30\nplain = true\ncassette = true",
         [](auto& c) { return c.sideRailWidth == 118 && c.barHeight == 30 && c.plain && c.cassette; }},
        {"[perf]\nmotion = \"LO\"", [](auto& c) { return c.motion == MotionLevel::low; }},
        {"[perf]\nmotion = \"Mid\"", [](auto& c) { return c.motion == MotionLevel::medium; }},
        {"[perf]\nmotion = \"hi\"", [](auto& c) { return c.motion == MotionLevel::high; }},
        {"[messages]\nprovider = \" /bin/p --x \"", [](auto& c) { return c.messagesProvider == " /bin/p --x "; }},
        {"[term]\nfont = \"MesloLGS NF\"\nfont_size = 8", [](auto& c) { return c.termFont == "MesloLGS NF" && c.termFontSize == 8; }},
        {"[term]\nfont_size = 32.0", [](auto& c) { return c.termFontSize == 32; }},
        {"[term]\nscrollback = 0", [](auto& c) { return c.termScrollback == 0; }},
        {"[audio]\nspectrum = true", [](auto& c) { return c.audioSpectrum; }},
        {"[tv]\non = true\nvideos = [\"a\", \"b\"]\nvolume = 50.9",
         [](auto& c) { return c.tvOn && c.videos == std::vector<std::string>{"a", "b"} && c.tvVolume == 50; }},
        {"[tv]\nvolume = 0", [](auto& c) { return c.tvVolume == 0; }},
        {"", [](auto& c) { return c.tvPlayerHost == "https://www.youtube.com"; }},
        {"[tv]\nplayer_host = \"http://127.0.0.1:8123/\"", [](auto& c) { return c.tvPlayerHost == "http://127.0.0.1:8123"; }},
        {"[tv]\nplayer_host = \"https://[::1]:9\"", [](auto& c) { return c.tvPlayerHost == "https://[::1]:9"; }},
        {"[wallpaper]\ndir = \"~/Walls\"\ncycle = \"manual\"", [](auto& c) { return c.wallpaperDir == "~/Walls" && !c.wallpaperCycleSeconds; }},
        {"[wallpaper]\ncycle = \"300\"", [](auto& c) { return c.wallpaperCycleSeconds == 300.0; }},
        {"[wallpaper]\ncycle = 60", [](auto& c) { return c.wallpaperCycleSeconds == 60.0; }},
        {"[wallpaper]\ncycle = \"soon\"", [](auto& c) { return !c.wallpaperCycleSeconds; }},
        {"[layout]\nshape = \"2|1  1|2\"", [](auto& c) { return c.layoutShape == "2 | 1 1 | 2"; }},
        {"[layout]\nmin_column_width = 300",
         [](auto& c) { return c.minColumnWidth == 500 && c.minColumnWidthClamped; }},
        {"[layout]\nmin_column_width = 2000", [](auto& c) { return c.minColumnWidth == 2000 && !c.minColumnWidthClamped; }},
        {"[layout]\nmax_centre_columns = 2", [](auto& c) { return c.maxCentreColumns == 2; }},
        {"[ai]\ndisabled = [\"Claude\", \"Grok\"]\nclaude_live = true\ncap_5h = 0\ncap_week = 12.5",
         [](auto& c) {
             // Provider names are stored in lower case whatever the file's spelling. A cap of 0 is
             // a legal value and must not be taken for a missing one.
             return c.aiDisabled == std::vector<std::string>{"claude", "grok"} && c.aiClaudeLive && c.aiCap5h == 0 &&
                    c.aiCapWeek == 12.5;
         }},
        {"[weather]\nzip = \"02139\"\nunits = \"C\"", [](auto& c) { return c.weatherZip == "02139" && c.weatherUnits == "c"; }},
        {"[exempt]\napps = [\"com.b\", \"com.a\"]", [](auto& c) { return c.exempt == std::vector<std::string>{"com.b", "com.a"}; }},
        {"[widgets]\noff = [\"CPU\", \"time\"]", [](auto& c) { return c.widgetsOff == std::set<std::string>{"cpu", "time"}; }},
        {"[[panel]]\nname = \"A\"\nurl = \"\"", [](auto& c) { return c.panels == std::vector<VornConfig::Panel>{{"A", ""}}; }},
        {"panel = []", [](auto& c) { return c.panels.empty(); }},
        {"panel = 3", [](auto& c) { return c.panels == VornConfig::defaultPanels(); }},
        {"[[rule]]\ntitle = \"Notes\"\naction = \"Workspace 2\"\n[[rule]]\nbundle = \"b\"\naction = \" center \"",
         [](auto& c) {
             // Rules keep the order of the file. A rule may name just a title or just a bundle,
             // and the absent one stays empty. The action " center " shows that surrounding spaces
             // are dropped and that both spellings give the same kind.
             return c.rules.size() == 2 && !c.rules[0].bundle && c.rules[0].title == "Notes" &&
                    c.rules[0].action == VornConfig::RuleAction::onWorkspace(2) && c.rules[1].bundle == "b" &&
                    c.rules[1].action.kind == K::centre;
         }},
        {"[ring]\nzire = \"off\"", [](auto& c) { return c.ringZire.empty(); }},
        {"[ring]\nzire = [\"Fn\", \"right_option\", \"off\"]",
         [](auto& c) { return c.ringZire == std::vector<Ring::ZireKey>{Ring::ZireKey::fn, Ring::ZireKey::rightOption}; }},
        {"[ring]\norder = [\"Desk\", \"window\"]\nMine = [\"a\", \"\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\"]",
         [](auto& c) {
             // The list name Mine is folded to mine, so the lookup uses lower case. The empty
             // string counts as a slice: a, the gap and b to g make 8, which is the most a list
             // may hold.
             return c.ringOrder == std::vector<std::string>{"desk", "window"} && c.ringSlices.size() == 1 &&
                    c.ringSlices.at("mine").size() == 8;
         }},
        {"[bindings]\nhyper = \"ctrl alt cmd\"\nCheat_Sheet = \"hyper h\"",
         [](auto& c) {
             // Unlike ring list names, binding names keep their case, so Cheat_Sheet is not
             // folded. The value of hyper is stored as written and is not expanded into the other
             // bindings here.
             return c.bindings == std::map<std::string, std::string>{{"hyper", "ctrl alt cmd"}, {"Cheat_Sheet", "hyper h"}};
         }},
        {"bindings = 3\nring = 4\nrule = {}", [](auto& c) { return c == VornConfig(); }},
    };
    for (const auto& c : cases) {
        auto r = VornConfig::resolve(c.text, kNoEnv);
        // The loop ends at the first refused text, because the next line reads the value. A
        // predicate that fails does not end it, so one run can report several wrong conversions.
        ASSERT_TRUE(r.has_value()) << c.text << " -> " << r.error().description();
        EXPECT_TRUE(c.holds(*r)) << c.text;
    }
}

// One text that must be refused, with the whole message expected, so any change to the wording of
// a refusal has to be made here too.
struct Refused {
    const char* text;
    const char* message;
};

// The rows sit close to the limits where they can: a font size of 7.99 is refused where 8 is
// accepted, and a scrollback of 100001 where 100000 is the stated top. Not-a-number and the
// infinities must fail the range checks too. Every comparison with nan is false, so a check that
// only asked whether a value is below the minimum or above the maximum would let it through.
TEST(VornConfigMap, RefusesWithExactMessage) {
    // Number types are not treated alike. A font size of 32.0 is accepted, but max_centre_columns
    // = 2.0 is refused because that key takes integers only. A cycle given as a string is refused
    // when it parses to a number out of range, such as "-5" or "nan". An empty ring.zire list is
    // refused, although "off" is accepted and gives an empty result. Panels and rules are numbered
    // from 1 in messages, so a fault in the second panel reads panel #2.
    const Refused cases[] = {
        {"[theme]\nname = 3", "theme: expected a name"},
        {"[theme]\nother = 1", "theme: expected a name"},
        {"[gaps]\ninner = \"5\"", "gaps.inner: expected a number"},
        {"[gaps]\nouter = true", "gaps.outer: expected a number"},
        {"[gaps]\ninner = -1", "gaps.inner: a number from 0 to 200"},
        {"[gaps]\ninner = nan", "gaps.inner: a number from 0 to 200"},
        {"[gaps]\nouter = inf", "gaps.outer: a number from 0 to 200"},
        {"[chrome]\nside_rail_width = \"x\"", "chrome.side_rail_width: expected a number"},
        {"[chrome]\nside_rail_width = 1e9", "chrome.side_rail_width: a number from 40 to 600"},
        {"[chrome]\nbar_height = -inf", "chrome.bar_height: a number from 16 to 200"},
        {"[chrome]\nbar_height = []", "chrome.bar_height: expected a number"},
        {"[chrome]\nplain = 1", "chrome.plain: expected true/false"},
        {"[chrome]\ncassette = \"true\"", "chrome.cassette: expected true/false"},
        {"[perf]\nmotion = \" low\"", "perf.motion: expected \"low\", \"medium\" or \"high\""},
        {"[perf]\nmotion = 1", "perf.motion: expected \"low\", \"medium\" or \"high\""},
        {"[messages]\nprovider = \" \t\"", "messages.provider: a command line, e.g. \"/usr/local/bin/my-provider\""},
        {"[term]\nfont = \"\"", "term.font: expected a font name, e.g. \"MesloLGS NF\""},
        {"[term]\nfont_size = 7.99", "term.font_size: a number from 8 to 32"},
        {"[term]\nfont_size = \"12\"", "term.font_size: a number from 8 to 32"},
        {"[term]\nscrollback = 100001", "term.scrollback: a number of lines from 0 to 100000"},
        {"[term]\nscrollback = 2.5", "term.scrollback: a number of lines from 0 to 100000"},
        {"[audio]\nspectrum = \"on\"", "audio.spectrum: expected true/false"},
        {"[tv]\non = 0", "tv.on: expected true/false"},
        {"[tv]\nvideos = [\"a\", 1]", "tv.videos: expected a list of video ids"},
        {"[tv]\nplayer_host = \"ftp://host\"", "tv.player_host: expected an http(s) origin such as \"https://www.youtube.com\""},
        {"[tv]\nplayer_host = \"https://host/path\"", "tv.player_host: expected an http(s) origin such as \"https://www.youtube.com\""},
        {"[tv]\nplayer_host = \"https://ho\\\"st\"", "tv.player_host: expected an http(s) origin such as \"https://www.youtube.com\""},
        {"[tv]\nplayer_host = \"https://host:99999x\"", "tv.player_host: expected an http(s) origin such as \"https://www.youtube.com\""},
        {"[tv]\nplayer_host = \"https://\"", "tv.player_host: expected an http(s) origin such as \"https://www.youtube.com\""},
        {"[tv]\nplayer_host = 1", "tv.player_host: expected an http(s) origin such as \"https://www.youtube.com\""},
        {"[tv]\nvolume = 101", "tv.volume: expected a number 0\u2013100"},
        {"[tv]\nvolume = -1", "tv.volume: expected a number 0\u2013100"},
        {"[wallpaper]\ndir = 1", "wallpaper.dir: expected a path string"},
        {"[wallpaper]\ncycle = true", "wallpaper.cycle: \"manual\" or seconds"},
        {"[wallpaper]\ncycle = 0", "wallpaper.cycle: \"manual\" or seconds from 10 to 604800"},
        {"[wallpaper]\ncycle = \"-5\"", "wallpaper.cycle: \"manual\" or seconds from 10 to 604800"},
        {"[wallpaper]\ncycle = \"nan\"", "wallpaper.cycle: \"manual\" or seconds from 10 to 604800"},
        {"[wallpaper]\ncycle = 1e300", "wallpaper.cycle: \"manual\" or seconds from 10 to 604800"},
        {"[layout]\nshape = \"1 | 1 1 1 1 | 1\"", "layout.shape: expected e.g. \"2 | 1 1 | 2\" or \"1 | 4r | 1\""},
        {"[layout]\nmin_column_width = 199", "layout.min_column_width: expected 200\u20132000"},
        {"[layout]\nmax_centre_columns = 2.0", "layout.max_centre_columns: expected 1-4"},
        {"[layout]\nmax_centre_columns = 5", "layout.max_centre_columns: expected 1-4"},
        {"[ai]\ndisabled = \"claude\"", "ai.disabled: expected an array of provider names"},
        {"[ai]\ndisabled = [1]", "ai.disabled: expected strings"},
        {"[ai]\ndisabled = [\"x\"]", "ai.disabled: unknown provider \"x\" \u2014 claude, agy, grok"},
        {"[ai]\nclaude_live = 1", "ai.claude_live: expected true or false"},
        {"[ai]\ncap_5h = -0.5", "ai.cap_5h: expected a number"},
        {"[ai]\ncap_week = \"1\"", "ai.cap_week: expected a number"},
        {"[weather]\nzip = 2139", "weather.zip: expected a string"},
        {"[weather]\nunits = \"k\"", "weather.units: \"f\" or \"c\""},
        {"[exempt]\napps = \"com.a\"", "exempt.apps: expected a list of bundle ids"},
        {"[widgets]\noff = \"cpu\"", "widgets.off: expected a list of widget names"},
        {"[widgets]\noff = [\"Cpu\", \"x\"]",
         "widgets.off: unknown widget 'x' (cpu | mem | wf | ssd | temp | ai | weather | date | time)"},
        {"[[panel]]\nname = \"A\"", "panel #1: needs name and url"},
        {"[[panel]]\nname = \"A\"\nurl = \"u\"\n[[panel]]\nname = 1\nurl = \"u\"", "panel #2: needs name and url"},
        {"panel = [1]", "panel #1: needs name and url"},
        {"rule = [1]", "rule #1: expected a table"},
        {"[[rule]]\nbundle = 3\naction = \"float\"", "rule #1: needs bundle or title"},
        {"[[rule]]\nbundle = \"b\"\naction = \"dock\"",
         "rule #1: bad action 'dock' (exempt | float | workspace N | centre | tall | first-master | focus | ambient)"},
        {"[[rule]]\nbundle = \"b\"",
         "rule #1: bad action '' (exempt | float | workspace N | centre | tall | first-master | focus | ambient)"},
        {"[ring]\nzire = []", "ring.zire: one or a list of right_option | right_command | right_control | fn | ctrl_fn | off"},
        {"[ring]\nzire = [\"fn\", 1]", "ring.zire: one or a list of right_option | right_command | right_control | fn | ctrl_fn | off"},
        {"[ring]\nzire = \"left_option\"", "ring.zire: one or a list of right_option | right_command | right_control | fn | ctrl_fn | off"},
        {"[ring]\nzire = true", "ring.zire: one or a list of right_option | right_command | right_control | fn | ctrl_fn | off"},
        {"[ring]\norder = \"desk\"", "ring.order: expected a list of names"},
        {"[ring]\nagents = []", "ring.agents: the agents ring is live \u2014 it takes no list (drop it from ring.order to hide it)"},
        {"[ring]\ndesk = [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]",
         "ring.desk: at most 8 slices, clockwise from 12 (\"\" leaves a point empty)"},
        {"[bindings]\nhyper = 1", "bindings.hyper: expected a string"},
        // Of several faults the first key in the table's order is reported.
        {"[bindings]\nx = 1\n[tv]\nvolume = 200\n[gaps]\nouter = \"a\"", "gaps.outer: expected a number"},
    };
    for (const auto& c : cases) {
        auto r = VornConfig::resolve(c.text, kNoEnv);
        ASSERT_FALSE(r.has_value()) << c.text;
        // The 0 is the line number. Mapping works on tables that are already parsed, so the
        // message names the key instead of a line.
        EXPECT_EQ(r.error(), (ConfigError{0, c.message})) << c.text;
    }
}

// The third line has a key and no equals sign, so the reader refuses it before any mapping takes
// place. The full description is compared because it is what holds the file name and line in front
// of the message.
TEST(VornConfigMap, ReaderRefusalsKeepTheirLine) {
    auto r = VornConfig::resolve("[gaps]\ninner = 1\nouter", kNoEnv);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().description(), "vorn.toml:3: expected key = value");
}

// Whatever text a refusal quotes must be cut to kEchoedInputLength characters and closed with an
// ellipsis, so that a huge value cannot make a huge message.
TEST(VornConfigMap, RefusalsQuoteOnlyTheStartOfLongInput) {
    // 20,000 characters of the user's own text in each place a refusal quotes it.
    std::string dotted;
    while (dotted.size() < 20000) dotted += "ab.";
    const std::string word(20000, 'w');
    const std::string quoted = "\"" + word + "\"";
    // Each pair holds a faulty text and the long part its refusal should quote. The first three
    // fail in the reader: a header ending in a dot, a bare word as a value, and a name set to a
    // number and then opened as a table. The others fail in the mapping, as unknown names, a bad
    // action or a wrong type.
    const std::pair<std::string, std::string> cases[] = {
        {"[" + dotted + "]", dotted},
        {"k = " + word, word},
        {word + " = 1\n[" + word + "]", word},
        {"[widgets]\noff = [" + quoted + "]", word},
        {"[ai]\ndisabled = [" + quoted + "]", word},
        {"[[rule]]\nbundle = \"b\"\naction = " + quoted, word},
        {"[ring]\n" + word + " = 1", word},
        {"[bindings]\n" + word + " = 1", word},
    };
    for (const auto& [text, input] : cases) {
        auto r = VornConfig::resolve(text, kNoEnv);
        // Just the first 40 characters are printed, since a failure would otherwise dump all
        // 20,000.
        ASSERT_FALSE(r.has_value()) << text.substr(0, 40);
        const std::string message = r.error().description();
        EXPECT_LT(message.size(), 300u) << message.substr(0, 300);
        // This check and the next fix the cut from both sides. The allowed number of characters
        // must appear directly before the ellipsis, and one character more must not appear
        // anywhere. The inputs are plain ASCII, so bytes and characters agree.
        EXPECT_NE(message.find(input.substr(0, kEchoedInputLength) + "\u2026"), std::string::npos) << message;
        EXPECT_EQ(message.find(input.substr(0, kEchoedInputLength + 1)), std::string::npos) << message;
    }
}

TEST(RuleActionParse, WordsAndWorkspaces) {
    using K = VornConfig::RuleAction::Kind;
    // Letter case, outer white space and the separator in first-master make no difference. A
    // workspace takes one number and nothing after it: 009 is read as 9, while 0 and 10 are
    // refused. The twenty-digit number is too large for 64 bits and must be refused rather than
    // wrap to a small one. A tab is trimmed at the ends but does not separate the word from its
    // number.
    const std::pair<const char*, std::optional<VornConfig::RuleAction>> cases[] = {
        {"exempt", VornConfig::RuleAction{K::exempt}},
        {"FLOAT", VornConfig::RuleAction{K::float_}},
        {"\tcentre ", VornConfig::RuleAction{K::centre}},
        {"Center", VornConfig::RuleAction{K::centre}},
        {"tall", VornConfig::RuleAction{K::tall}},
        {"first_master", VornConfig::RuleAction{K::firstMaster}},
        {"FirstMaster", VornConfig::RuleAction{K::firstMaster}},
        {"first-master", VornConfig::RuleAction{K::firstMaster}},
        {"focus", VornConfig::RuleAction{K::focus}},
        {"ambient", VornConfig::RuleAction{K::ambient}},
        {"workspace   3", VornConfig::RuleAction::onWorkspace(3)},
        {"Workspace 9", VornConfig::RuleAction::onWorkspace(9)},
        {"workspace 009", VornConfig::RuleAction::onWorkspace(9)},
        {"workspace 0", std::nullopt},
        {"workspace 10", std::nullopt},
        {"workspace 99999999999999999999", std::nullopt},
        {"workspace", std::nullopt},
        {"workspace 3 x", std::nullopt},
        {"workspace\t3", std::nullopt},
        {"dock", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(VornConfig::RuleAction::parse(text), expected) << text;
    }
    // Equality has to include the workspace number. If it compared the kind alone, the workspace
    // rows above would pass with any number.
    EXPECT_NE(VornConfig::RuleAction::onWorkspace(2), VornConfig::RuleAction::onWorkspace(3));
}

// The machine the profiles are matched against: its host name, its model, its display count and
// the identifiers of its displays.
ConfigEnv studio() { return ConfigEnv{"Studio", "Mac15,9", 2, {"vms:1552:41001:1", "builtin"}}; }

TEST(VornConfigProfiles, MatchCriteria) {
    // Puts the given criteria into a profile that sets the inner gap to 1. The default is 9, so a
    // gap of 1 shows that the profile was applied. The text must resolve either way: criteria of
    // the wrong type make a profile not match, they do not refuse the file.
    auto m = [](const char* inlineTable) {
        auto r = VornConfig::resolve(std::string("[[profile]]\nmatch = ") + inlineTable + "\ngaps = { inner = 1 }", studio());
        EXPECT_TRUE(r) << inlineTable;
        return r && r->gapsInner == 1;
    };
    EXPECT_TRUE(m("{ display_count = 2 }"));
    EXPECT_FALSE(m("{ display_count = 1 }"));
    // The count must be an integer, so a float of equal value does not match.
    EXPECT_FALSE(m("{ display_count = 2.0 }"));
    EXPECT_TRUE(m("{ model = \"Mac15*\" }"));
    EXPECT_TRUE(m("{ model = \"Mac15,9\" }"));
    // Models are compared with their case and host names without it. A trailing star matches any
    // ending, and without one the whole model must be equal, so Mac15 alone fails against Mac15,9.
    EXPECT_FALSE(m("{ model = \"mac15*\" }"));
    EXPECT_FALSE(m("{ model = \"Mac15\" }"));
    EXPECT_TRUE(m("{ local_host_name = \"studio\" }"));
    EXPECT_TRUE(m("{ local_host_name = \"STUDIO\", display_count = 2 }"));
    // All criteria must hold: the name fits here, but the count does not.
    EXPECT_FALSE(m("{ local_host_name = \"studio\", display_count = 3 }"));
    EXPECT_FALSE(m("{ local_host_name = 1 }"));
    // The list names displays that must be present, and further ones do no harm. An empty list
    // therefore asks for nothing and matches.
    EXPECT_TRUE(m("{ displays = [] }"));
    EXPECT_TRUE(m("{ displays = [\"builtin\"] }"));
    EXPECT_FALSE(m("{ displays = [\"builtin\", \"uuid:X\"] }"));
    EXPECT_FALSE(m("{ displays = \"builtin\" }"));
    // An unknown criterion is passed over, yet the table is not empty and so it matches. The empty
    // table on the next line does not.
    EXPECT_TRUE(m("{ other = 1 }"));
    EXPECT_FALSE(m("{}"));
    EXPECT_FALSE(m("\"x\""));
    // A profile without a match never applies.
    EXPECT_EQ(resolved("[[profile]]\ngaps = { inner = 1 }", studio()).gapsInner, 9);
    // The criteria are passed by pointer, and null, meaning there are none, is a legal argument
    // that never matches.
    EXPECT_FALSE(VornConfig::matches(nullptr, studio()));
}

// Matching profiles are laid over the base in file order. On the studio machine the inner gap goes
// from 3 to 5 and then to 7. The third profile asks for nine displays, so its 11 is not used.
TEST(VornConfigProfiles, OverlayOrderAndDepth) {
    std::string text =
        "[gaps]\ninner = 3\n"
        "[chrome]\nside_rail_width = 100\n"
        "[tv]\nvideos = [\"a\", \"b\"]\n"
        "[[profile]]\nmatch = { display_count = 2 }\ngaps = { inner = 5 }\nchrome = { bar_height = 30 }\n"
        "tv = { videos = [\"c\"] }\n"
        "[[profile]]\nmatch = { model = \"Mac15*\" }\ngaps = { inner = 7 }\n"
        "[[profile]]\nmatch = { display_count = 9 }\ngaps = { inner = 11 }\n";
    VornConfig c = resolved(text, studio());
    EXPECT_EQ(c.gapsInner, 7);  // the later matching profile wins
    EXPECT_EQ(c.barHeight, 30);
    EXPECT_EQ(c.sideRailWidth, 100);  // tables merge key by key
    EXPECT_EQ(c.videos, std::vector<std::string>{"c"});  // arrays are replaced whole
    // No profile fits this machine, so the base text stands alone. It sets an inner gap of 3 and
    // no bar height, which leaves the default of 36.
    VornConfig elsewhere = resolved(text, ConfigEnv{"x", "Linux", 1, {}});
    EXPECT_EQ(elsewhere.gapsInner, 3);
    EXPECT_EQ(elsewhere.barHeight, 36);
}

// The machine has two displays, so the profile applies and its volume of 500 meets the same range
// check as a base value. The message names the key and not the profile it came from.
TEST(VornConfigProfiles, ProfileFaultsAreTheConfigurationsFaults) {
    auto r = VornConfig::resolve("[[profile]]\nmatch = { display_count = 2 }\ntv = { volume = 500 }", studio());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "tv.volume: expected a number 0\u2013100");
    // A single [profile] table is no profile, and is ignored.
    EXPECT_EQ(resolved("[profile]\nmatch = { display_count = 2 }\ngaps = { inner = 1 }", studio()), VornConfig());
}

// Tables present on both sides are merged at every depth. Any other pair is settled by taking the
// overlay's value, even when the types differ.
TEST(VornConfigMerge, DeepTablesAndReplacement) {
    auto T = [](TOMLTable t) { return TOMLValue::ofTable(std::move(t)); };
    auto I = [](int64_t i) { return TOMLValue::ofInt(i); };
    TOMLTable base{{"a", T({{"b", T({{"c", I(1)}, {"d", I(2)}})}})}, {"x", I(1)}};
    // The overlay changes c two levels down and must leave its neighbour d at 2. It also puts an
    // empty table over the integer x, and adds y, which the base lacks.
    TOMLTable overlay{{"a", T({{"b", T({{"c", I(9)}})}})}, {"x", T({})}, {"y", I(3)}};
    TOMLTable expected{{"a", T({{"b", T({{"c", I(9)}, {"d", I(2)}})}})}, {"x", T({})}, {"y", I(3)}};
    EXPECT_EQ(VornConfig::merged(base, overlay), expected);
}

}  // namespace
}  // namespace vorn
