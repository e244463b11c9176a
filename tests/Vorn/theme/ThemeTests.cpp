/*
 * Exercises the process-wide theme: choosing and storing a palette, moving between the VORN and
 * DASH families, absorbing a config, working out colours, and switching looks through a host.
 * Theme keeps static state and reads the stored name on first use, so a test that wants a fresh
 * read calls resetForTesting() again. The effects of an assignment are followed in the user
 * defaults, the log and a counter fed by the palette notification.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Platform/files/UserDefaults.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/ThemeLookSwitch.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/theme/DASHStyle.h"
#include "ThemeHome.h"

namespace vorn {
namespace {

// Each test gets its own home (user defaults and log) and a theme that has not been used yet.
struct ThemeTest : test::ThemeHome {
    int changes = 0;
    // The base class resets the theme before this subscribes and again after it is destroyed, so
    // neither reset can reach the counter.
    NotificationCenter::Observation observation = NotificationCenter::defaultCenter().observe(
        Theme::paletteDidChange, [this](const Notification&) { ++changes; });

    static std::optional<std::string> stored(const std::string& key) { return UserDefaults::standard().string(key); }
    // A log that cannot be opened reads as an empty string: a check that some text is present then
    // fails, and one that it is absent passes.
    std::string logText() {
        std::ifstream in(Log::url());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ThemeTest, FirstUseReadsTheStoredNameOrCoral) {
    EXPECT_EQ(Theme::palette().name, "Coral");
    Theme::resetForTesting();
    // DASH names are stored with the family in front, VORN names bare; the palette's own name
    // carries no prefix.
    UserDefaults::standard().setString("theme", "DASH/Scanner Red");
    EXPECT_EQ(Theme::palette().name, "Scanner Red");
    Theme::resetForTesting();
    UserDefaults::standard().setString("theme", "No Such");
    EXPECT_EQ(Theme::palette().name, "Coral");
    EXPECT_EQ(changes, 0);  // the initial value runs no observer
}

TEST_F(ThemeTest, AssignmentStoresAuditsAndAnnouncesOnlyChanges) {
    Theme::setPalette(*Palette::find("Ember"));
    EXPECT_EQ(stored("theme"), "Ember");
    EXPECT_EQ(changes, 1);
    EXPECT_NE(logText().find("contrast: Ember — "), std::string::npos);

    // Removing the key first makes the rewrite visible: assigning the same palette still stores
    // it, though no notification follows.
    UserDefaults::standard().remove("theme");
    Theme::setPalette(*Palette::find("Ember"));  // the same palette again
    EXPECT_EQ(stored("theme"), "Ember");
    EXPECT_EQ(changes, 1);

    Theme::setPalette(Palette::scannerRed());
    EXPECT_EQ(stored("theme"), "DASH/Scanner Red");
    EXPECT_EQ(changes, 2);
}

TEST_F(ThemeTest, NextWrapsWithinTheFamily) {
    // The VORN order ends with Coral, Amber and then starts over at Horizon. The DASH step leads
    // back to Scanner Red itself, which counts as an assignment but not as a change.
    Theme::setPalette(Palette::amber());
    Theme::next();
    EXPECT_EQ(Theme::palette().name, "Horizon");
    Theme::setPalette(*Palette::find("Coral"));
    Theme::next();
    EXPECT_EQ(Theme::palette().name, "Amber");
    Theme::setPalette(Palette::scannerRed());
    int before = changes;
    UserDefaults::standard().remove("theme");
    Theme::next();
    EXPECT_EQ(Theme::palette().name, "Scanner Red");
    EXPECT_EQ(stored("theme"), "DASH/Scanner Red");  // the observer still ran
    EXPECT_EQ(changes, before);
}

TEST_F(ThemeTest, SetFamilyRoundTripsThroughTheUserDefaults) {
    Theme::setPalette(*Palette::find("Glacier"));
    Theme::setFamily(ThemeFamily::dash);
    EXPECT_EQ(Theme::palette().name, "Scanner Red");
    // The palette being left is remembered under the family being left, and coming back reads that
    // key: Glacier is saved under VORN and returns from there.
    EXPECT_EQ(stored("theme.last.VORN"), "Glacier");
    Theme::setFamily(ThemeFamily::dovar);
    EXPECT_EQ(Theme::palette().name, "Glacier");
    EXPECT_EQ(stored("theme.last.DASH"), "DASH/Scanner Red");

    // The family in force: nothing changes and nothing is written.
    UserDefaults::standard().remove("theme.last.VORN");
    Theme::setFamily(ThemeFamily::dovar);
    EXPECT_EQ(stored("theme.last.VORN"), std::nullopt);

    // A remembered name from the wrong family, or none at all, gives the family's first palette.
    UserDefaults::standard().setString("theme.last.VORN", "DASH/Scanner Red");
    // A direct assignment crosses to DASH without touching the remembered VORN name. Had it saved
    // Glacier there, the switch back would not end at Horizon.
    Theme::setPalette(Palette::scannerRed());
    Theme::setFamily(ThemeFamily::dovar);
    EXPECT_EQ(Theme::palette().name, "Horizon");
}

TEST_F(ThemeTest, AbsorbTakesAKnownNameAndTheSizes) {
    VornConfig config;
    config.themeName = "amber";
    config.gapsInner = 4;
    config.gapsOuter = 8;
    config.sideRailWidth = 120;
    config.barHeight = 30;
    config.plain = true;
    config.cassette = true;
    Theme::absorb(config);
    EXPECT_EQ(Theme::palette().name, "Amber");
    EXPECT_EQ(Theme::gapsInner, 4);
    EXPECT_EQ(Theme::barHeight, 30);
    EXPECT_TRUE(Theme::plain && Theme::cassette);
    // The name lookup ignores case, as "amber" showed above, but an unknown name leaves the
    // palette in force.
    config.themeName = "Nope";
    Theme::absorb(config);
    EXPECT_EQ(Theme::palette().name, "Amber");
}

TEST_F(ThemeTest, AccentsUnderRedAlertAndNegativeIndices) {
    Theme::setPalette(*Palette::find("Steel"));
    const auto& p = Theme::palette();
    EXPECT_EQ(Theme::accent(1), p.accents[1]);
    // With four accents the index wraps in both directions: 5 → 1, −1 → 3, −6 → 2. In C++ −6 % 4
    // is −2, so a negative index needs more than a plain remainder. The alert list further down
    // wraps by four as well.
    EXPECT_EQ(Theme::accent(5), p.accents[1]);
    EXPECT_EQ(Theme::accent(-1), p.accents[3]);
    EXPECT_EQ(Theme::accent(-6), p.accents[2]);
    Theme::alertActive = true;
    EXPECT_EQ(Theme::accent(0), p.alert);
    EXPECT_EQ(Theme::accent(5), SRGBColour::bytes(255, 138, 128));
    EXPECT_EQ(Theme::accent(2), p.alert.withAlpha(0.7));
    EXPECT_EQ(Theme::accents().size(), 4u);
}

TEST_F(ThemeTest, InkAndLink) {
    Theme::setPalette(Palette::scannerRed());
    EXPECT_EQ(Theme::ink(DASHStyle::amber), DASHStyle::amber);
    EXPECT_EQ(Theme::ink(SRGBColour::black()), DASHStyle::amber);

    Theme::setPalette(*Palette::find("Coral"));
    const auto& p = Theme::palette();
    EXPECT_EQ(Theme::ink(SRGBColour::white()), p.ground);
    EXPECT_EQ(Theme::ink(p.panel), p.text);
    SRGBColour grey = SRGBColour::bytes(128, 128, 128);  // no accent reaches 4.5 here
    EXPECT_EQ(Theme::link(grey), Theme::ink(grey));
    EXPECT_EQ(Theme::link(SRGBColour::black()), p.accents[0]);
    Theme::alertActive = true;  // links use the palette's own accents, not the alert list
    EXPECT_EQ(Theme::link(SRGBColour::black()), p.accents[0]);
}

// Writes each request down as text, in the order received, and changes no theme state. A call of
// setPlain(false, saved) becomes "plain off persist"; other persistence values add no suffix.
struct RecordingHost : ThemeLookHost {
    std::vector<std::string> calls;
    void setPlain(bool on, Persistence persistence) override { calls.push_back(fmt("plain", on, persistence)); }
    void setCassette(bool on, Persistence persistence) override { calls.push_back(fmt("cassette", on, persistence)); }
    void setTheme(const std::string& name) override { calls.push_back("theme " + name); }
    void setThemeFamily(ThemeFamily f) override { calls.push_back("family " + std::string(rawValue(f))); }
    static std::string fmt(const char* what, bool on, Persistence persistence) {
        return std::string(what) + (on ? " on" : " off") + (persistence == Persistence::saved ? " persist" : "");
    }
};

TEST_F(ThemeTest, LooksResolveAndApplyThroughTheHost) {
    EXPECT_EQ(ThemeLooks::current(), ThemeLook::st);
    Theme::setPalette(Palette::scannerRed());
    EXPECT_EQ(ThemeLooks::current(), ThemeLook::dash);
    // Each setting is laid over the one before, which shows the precedence: plain beats cassette,
    // cassette beats the DASH palette, and st is what remains.
    Theme::cassette = true;
    EXPECT_EQ(ThemeLooks::current(), ThemeLook::cassette);
    Theme::plain = true;
    EXPECT_EQ(ThemeLooks::current(), ThemeLook::plain);
    EXPECT_EQ(fromRaw<ThemeLook>("plain"), std::nullopt);
    EXPECT_EQ(fromRaw<ThemeLook>("CASSETTE"), ThemeLook::cassette);

    RecordingHost host;
    // The dash and cassette looks settle both flags before naming the theme, so neither flag is
    // left over from an earlier look. With no palette given, st ends by asking for the family
    // instead; plain sends a single call and leaves cassette alone.
    ThemeLooks::apply(ThemeLook::dash, &host, Palette::scannerRed());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"plain off persist", "cassette off persist", "theme DASH/Scanner Red"}));
    host.calls.clear();
    ThemeLooks::apply(ThemeLook::st, &host);
    EXPECT_EQ(host.calls.back(), "family VORN");
    host.calls.clear();
    ThemeLooks::apply(ThemeLook::cassette, &host, Palette::amber());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"plain off persist", "cassette on persist", "theme Amber"}));
    host.calls.clear();
    ThemeLooks::apply(ThemeLook::plain, &host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"plain on persist"}));
    ThemeLooks::apply(ThemeLook::plain, nullptr);  // no window manager: nothing, not even a log line
    auto log = logText();
    EXPECT_NE(log.find("theme look → DASH · DASH/Scanner Red"), std::string::npos);
    EXPECT_NE(log.find("theme look → CASSETTE · Amber"), std::string::npos);
    EXPECT_EQ(log.find("theme look → PLAIN · "), std::string::npos);
}

}  // namespace
}  // namespace vorn
