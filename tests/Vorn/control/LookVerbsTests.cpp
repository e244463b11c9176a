// The look verbs on a running desk (`theme`, `plain`, `cassette`, `skin`) and the look switches of
// the window manager behind them.
#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/desk/DeskLooks.h"
#include "Vorn/theme/Theme.h"
#include "tests/Vorn/control/DeskVerbsSupport.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// One call and its expected result. In the tables below, code 0 goes with success, 2 with a usage
// error or refused name, and 4 with a palette that does not exist.
struct Case {
    std::string verb;
    std::vector<std::string> words;
    bool ok;
    int code;
    json data;  // null: not compared
};

// All rows run in order on the same desk, so each starts from the state the one before it left.
// The trace names the verb and words of a failing row.
void runTable(VerbDesk& d, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb + " " + ::testing::PrintToString(c.words));
        auto r = d.run(c.verb, c.words);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.code, c.code);
        if (!c.data.is_null()) {
            EXPECT_EQ(d.data(r), c.data);
        }
    }
}

using LookVerbs = VerbDesk;

TEST_F(LookVerbs, ThemeSkinAndUsageTable) {
    startManager();
    std::string have;
    // The expected list is built from the palettes themselves, the VORN family first and DASH
    // second, so a new palette needs no edit here. The order has to match the verb's own message.
    for (const auto* family : {&Palette::all(), &Palette::dash()})
        for (const auto& p : *family) have += (have.empty() ? "" : ", ") + p.qualifiedName();
    // A missing palette name is looked up as an empty one and gives code 4, while a missing family
    // gives the usage text and code 2. Words after the family are ignored. Coral must stay the
    // last theme that succeeds, because the checks after the table expect it in the configuration
    // and in the list.
    runTable(*this, {
                        {"theme", {}, false, 2, "usage: theme NAME|next | family VORN|DASH | palette NAME | list"},
                        {"theme", {"palette"}, false, 4, "no theme ''; have: " + have},
                        {"theme", {"nonesuch"}, false, 4, "no theme 'nonesuch'; have: " + have},
                        {"theme", {"family"}, false, 2, "usage: theme family VORN|DASH"},
                        {"theme", {"family", "plaid"}, false, 2, "usage: theme family VORN|DASH"},
                        {"theme", {"palette", "steel"}, true, 0, "Steel"},
                        {"theme", {"family", "dash", "extra"}, true, 0, "DASH/Scanner Red"},
                        {"theme", {"coral"}, true, 0, "Coral"},
                        {"skin", {}, false, 2, "usage: vorn skin golden <dir> | voice <0-1>"},
                        {"skin", {"voice", "loud"}, false, 2, "usage: vorn skin golden <dir> | voice <0-1>"},
                        {"skin", {"voice", "nan"}, false, 2, "usage: vorn skin golden <dir> | voice <0-1>"},
                        {"skin", {"voice"}, false, 2, "usage: vorn skin golden <dir> | voice <0-1>"},
                        {"skin", {"golden"}, false, 2, "usage: vorn skin golden <dir> | voice <0-1>"},
                        {"skin", {"voice", "0.5"}, true, 0, {{"voice_level", 0.5}}},
                        {"plain", {"sideways"}, false, 2, "usage: plain on|off|toggle|status"},
                        {"cassette", {"maybe"}, false, 2, "usage: cassette on|off|toggle|status"},
                    });
    EXPECT_NE(configText().find("name = \"Coral\""), std::string::npos) << configText();

    // The start value lies outside 0-1, so the check below fails if the preview never runs. A
    // level of 7 must arrive as 1.0.
    double shown = -1;
    wm->looks->voicePreview = [&shown](double level) { shown = level; };
    run("skin", {"voice", "7"});
    EXPECT_EQ(shown, 1.0) << "the preview is clamped to 0-1";

    auto list = data(run("theme", {"list"}));
    EXPECT_EQ(list["theme"], "Coral");
    EXPECT_EQ(list["family"], "VORN");
    ASSERT_EQ(list["families"].size(), 2u);
    EXPECT_EQ(list["families"][1]["family"], "DASH");
    EXPECT_EQ(list["families"][1]["palettes"], json({"Scanner Red"}));

    auto meter = data(run("skin", {"meter"}));
    EXPECT_EQ(meter["enabled"], false) << "skin meter alone changes nothing";
    EXPECT_TRUE(meter.contains("running") && meter.contains("level"));
}

// A profile's name becomes a file name, a line of `profile list` and an item of the Profiles menu:
// control characters and "/" are refused with the reason, and a file planted under such a name is
// not listed.
TEST_F(LookVerbs, ProfileNamesThatWouldBendAFileNameOrAMenuAreRefused) {
    startManager();
    const std::string control = "a profile name cannot hold control characters (line breaks, tabs, escapes)";
    // Names are trimmed before they are checked: blanks around a line break leave nothing and give
    // the usage text, while "  work \n" is saved as "work". U+0085 is two bytes in UTF-8, both
    // above the ASCII control range, so the check has to look at characters. The accented letter
    // and the middle dot, also two bytes each, must still pass.
    runTable(*this, {
                        {"profile", {"save", "WORK\nrm -rf"}, false, 2, control},
                        {"profile", {"save", "red\x1b[31m"}, false, 2, control},
                        {"profile", {"save", "tab\there"}, false, 2, control},
                        {"profile", {"save", "del\x7f"}, false, 2, control},
                        {"profile", {"save", "next\u0085line"}, false, 2, control},
                        {"profile", {"load", "bell\x07"}, false, 2, control},
                        {"profile", {"save", "a/b"}, false, 2, "a profile name cannot hold \"/\""},
                        {"profile", {"save", "../up"}, false, 2, "a profile name cannot hold \"/\""},
                        {"profile", {"save", " \n "}, false, 2, "usage: profile save NAME"},
                        {"profile", {"save", "  work \n"}, true, 0, "work"},
                        {"profile", {"save", "caf\u00e9 \u00b7 2"}, true, 0, "caf\u00e9 \u00b7 2"},
                    });
    const std::string folder = home.path() + "/.config/vorn/layouts";
    // An iterator equal to the default one has reached the end, so false means the folder holds
    // something. This shows that the saves above went to this folder. Otherwise the planted files
    // could lie where the list never looks, and the last check would prove nothing.
    EXPECT_EQ(std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator(), false);
    // Written straight to disk, because the save verb would refuse both names. The list must then
    // show just the two profiles saved through the verb.
    ASSERT_TRUE(writeFileAtomically(folder + "/planted\x1b]0;x\x07.json", "{}"));
    ASSERT_TRUE(writeFileAtomically(folder + "/two\nlines.json", "{}"));
    EXPECT_EQ(data(run("profile", {"list"})), json({"caf\u00e9 \u00b7 2", "work"}));
}

TEST_F(LookVerbs, PlainAndCassetteToggleTwiceAndReport) {
    startManager();
    // The verb without a word reports and changes nothing, so the area kept below is the one from
    // before any switch. The second toggle has to bring back exactly that area.
    auto status = data(run("plain"));
    EXPECT_EQ(status["plain"], false);
    EXPECT_EQ(status["chrome_shown"], true);
    const json startArea = status["tiling_area"];
    EXPECT_EQ(startArea.size(), 4u);
    auto on = data(run("plain", {"toggle"}));
    EXPECT_EQ(on["plain"], true);
    EXPECT_EQ(on["chrome_shown"], false);
    EXPECT_GT(on["tiling_area"]["w"].get<double>(), startArea["w"].get<double>()) << "tiles take the whole visible frame";
    EXPECT_NE(configText().find("plain = true"), std::string::npos);
    EXPECT_EQ(data(run("plain", {"toggle"}))["plain"], false);
    EXPECT_EQ(data(run("plain", {"status"}))["tiling_area"], startArea);

    // Cassette replaces the palette with Amber and must later return to the earlier one. Starting
    // from DASH shows that the family survives too: the status says "Scanner Red", but the
    // configuration needs "DASH/Scanner Red".
    run("theme", {"family", "DASH"});
    auto cassette = data(run("cassette", {"on"}));
    EXPECT_EQ(cassette["cassette"], true);
    EXPECT_EQ(cassette["palette"], "Amber");
    const std::string text = configText();
    EXPECT_NE(text.find("[chrome]"), std::string::npos);
    EXPECT_NE(text.find("cassette = true"), std::string::npos) << text;
    auto back = data(run("cassette", {"toggle"}));
    EXPECT_EQ(back["cassette"], false);
    EXPECT_EQ(back["palette"], "Scanner Red") << "cassette status names a DASH palette plainly";
    EXPECT_EQ(Theme::palette().qualifiedName(), "DASH/Scanner Red");
    EXPECT_NE(configText().find("name = \"DASH/Scanner Red\""), std::string::npos) << configText();
}

using LookSwitches = VerbDesk;

// Calls the switches directly, since the choice between saving and this run only is made by an
// argument here.
TEST_F(LookSwitches, CassetteRemembersTheQualifiedPaletteAndPlainNeedNotWrite) {
    startManager();
    wm->looks->setThemeFamily(ThemeFamily::dash);
    wm->looks->setCassette(true, ThemeLookHost::Persistence::saved);
    EXPECT_EQ(UserDefaults::standard().string("cassette.prevTheme"), "DASH/Scanner Red");
    EXPECT_EQ(Theme::palette().name, Palette::amber().name);
    const std::string afterOn = configText();
    // Were this call to store the current palette again, Amber would replace "DASH/Scanner Red" as
    // the one to return to. The switch-off below would then restore the wrong palette.
    wm->looks->setCassette(true, ThemeLookHost::Persistence::saved);
    EXPECT_EQ(configText(), afterOn) << "a second switch-on changes nothing";
    size_t lines = 0;
    // Each search starts one past the last hit, so every log line is counted once. The count of 1
    // shows that the second switch-on logged nothing.
    for (size_t at = logText().find("chrome: CASSETTE on"); at != std::string::npos;
         at = logText().find("chrome: CASSETTE on", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    // The palette comes back even when the switch is not saved, because persistence decides what
    // is written and not what is shown.
    wm->looks->setCassette(false, ThemeLookHost::Persistence::thisRunOnly);
    EXPECT_EQ(Theme::palette().qualifiedName(), "DASH/Scanner Red");

    // Taken after the cassette switches, so a later difference could come only from the plain
    // switch.
    const std::string before = configText();
    const int passes = wm->passCount();
    wm->looks->setPlain(true, ThemeLookHost::Persistence::thisRunOnly);
    EXPECT_TRUE(Theme::plain);
    EXPECT_EQ(configText(), before) << "not persisted: the configuration stays";
    // Just an increase is asked for, so the test does not depend on how many passes one switch
    // takes.
    EXPECT_GT(wm->passCount(), passes) << "every display laid out again";
    EXPECT_FALSE(display().console().isVisible());
    wm->looks->setPlain(false, ThemeLookHost::Persistence::thisRunOnly);
    EXPECT_TRUE(display().console().isVisible());

    // An unknown name must leave the palette as it was, not fall back to a default.
    wm->looks->setTheme("no such palette");
    EXPECT_EQ(Theme::palette().qualifiedName(), "DASH/Scanner Red");
}

}  // namespace
}  // namespace vorn::test
