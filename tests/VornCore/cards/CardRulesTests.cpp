// The info cards' pure rules: placement beside the anchor (edges, a second display, the bottom of a
// display, no screen), the formatters, card sizes, the month grid and every colour threshold.
#include <gtest/gtest.h>

#include "VornCore/cards/CardRules.h"

namespace vorn {
namespace {

using namespace CardRules;
using K = CardTint::Kind;

// Two displays side by side, each as its full frame followed by its visible frame. The visible one
// is 25 points shorter at the top, because y grows upwards here: 900 - 25 = 875.
const std::vector<Screen> kTwo = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}}};

TEST(InfoCardsPlacement, EdgesDisplaysAndTheBottom) {
    struct Case {
        const char* what;
        Rect anchor;
        double w, h;
        std::optional<Rect> expected;
    };
    // A card goes 8 points below its anchor with the right edges aligned: x = 600 + 40 - 380 = 260
    // and y = 850 - 8 - 80 = 762. With the anchor at y 30 a 200 point card would end below the
    // screen, so it moves above: 30 + 20 + 8 = 58. When neither side has room, y is held at 8
    // inside the visible frame. An anchor off every screen ends in the main screen's top right
    // corner, x = 1440 - 8 - 100.
    const Case cases[] = {
        {"right edges line up", {600, 850, 40, 20}, 380, 80, Rect{260, 762, 380, 80}},
        {"kept 8 inside the right edge", {1420, 850, 20, 20}, 380, 80, Rect{1052, 762, 380, 80}},
        {"kept 8 inside the left edge", {2, 850, 20, 20}, 380, 80, Rect{8, 762, 380, 80}},
        {"a second display", {2000, 1000, 40, 20}, 300, 100, Rect{1740, 892, 300, 100}},
        {"no room below: above the anchor", {600, 30, 40, 20}, 300, 200, Rect{340, 58, 300, 200}},
        {"no room either side: inside the visible frame", {600, 100, 40, 20}, 300, 860, Rect{340, 8, 300, 860}},
        {"outside every screen: the main one", {5000, 5000, 10, 10}, 100, 50, Rect{1332, 817, 100, 50}},
    };
    for (const auto& c : cases) EXPECT_EQ(place(c.anchor, c.w, c.h, kTwo, 0), c.expected) << c.what;
    EXPECT_EQ(place({5000, 5000, 10, 10}, 100, 50, {}, std::nullopt), std::nullopt) << "no screen at all";
    // Screens exist, but the anchor is on none of them and no main index is given, so there is
    // nothing to fall back on.
    EXPECT_EQ(place({5000, 5000, 10, 10}, 100, 50, kTwo, std::nullopt), std::nullopt);
    // A pull-out starts 6 points right of its anchor with the bottoms aligned. In the second case
    // 850 + 120 would pass the top, so y becomes 875 - 8 - 120 = 747.
    EXPECT_EQ(pullOut({0, 400, 40, 40}, 420, 120, kTwo, 0), (Rect{46, 400, 420, 120}));
    EXPECT_EQ(pullOut({0, 850, 40, 40}, 420, 120, kTwo, 0), (Rect{46, 747, 420, 120}));
}

TEST(InfoCardsFormatters, RateSizeStardate) {
    // Rates divide by 1024 and sizes below by 1000. 1536 B/s is 1.5 KB and rounds to 2, and
    // anything tested under 1 B/s reads as idle.
    const std::pair<double, const char*> rates[] = {{0.5, "IDLE"}, {1023, "1023 B/s"}, {1536, "2 KB/s"}, {3'145'728, "3.0 MB/s"}, {1, "1 B/s"}};
    for (const auto& [x, text] : rates) EXPECT_EQ(rate(x), text) << x;
    EXPECT_EQ(size(512e9), "512 GB");
    EXPECT_EQ(size(2.5e12), "2.50 TB");
    EXPECT_EQ(size(300e6), "300 MB");
    EXPECT_EQ(stardate(2025, 365), "2025.365");
    EXPECT_EQ(stardate(2026, 7), "2026.007");
}

TEST(InfoCardsSizes, EveryCard) {
    // Four tiles of 96 with gaps of 8 and margins of 14 give 4 × 96 + 3 × 8 + 28 = 436. A fifth
    // tile opens a second row, which adds 78 + 8 = 86 to the height.
    EXPECT_EQ(layoutsCardSize(5).w, 436);
    EXPECT_EQ(layoutsCardSize(5).h, 220);
    EXPECT_EQ(layoutsCardSize(4).h, 134);
    // Rows fill from the top while y grows upwards, so tile 4, the first of the second row, has
    // the smaller y. Tile 3 is at x = 14 + 3 × 104 = 326.
    EXPECT_EQ(layoutsTile(4, 220), (Rect{14, 14, 96, 78}));
    EXPECT_EQ(layoutsTile(3, 220), (Rect{326, 100, 96, 78}));
    EXPECT_EQ(thermalsHeight(0), 134);
    EXPECT_EQ(thermalsHeight(2), 160);
    EXPECT_EQ(aiCardHeight(AIUsage::Snapshot()), 80);
    EXPECT_EQ(weatherHeight(7), 216);
    EXPECT_EQ(weatherHeight(0), 106);
    EXPECT_EQ(volumesHeight(3), 218);
    EXPECT_EQ(volumesHeight(0), 106);
    EXPECT_EQ(memoryHeight(0), 210);
    Metrics::WiFiInfo wifi;
    EXPECT_EQ(wifiHeight(wifi), 104);
    wifi.powered = wifi.associated = true;
    EXPECT_EQ(wifiHeight(wifi), 410) << "associated without a network name";
    wifi.ssid = "HOME";
    EXPECT_EQ(wifiHeight(wifi), 390);
    // Six weeks against four, so each week row takes 24 points.
    EXPECT_EQ(calendarHeight(monthGrid(7, 1, 31).weeks, 66) - calendarHeight(monthGrid(1, 1, 28).weeks, 66), 48);
}

TEST(InfoCardsCalendar, MonthGrids) {
    // The arguments are the weekday of the first (1 is Sunday), the first day of the week and the
    // number of days. A month that starts on Saturday leaves 6 blanks, and 6 + 31 = 37 cells need
    // 6 weeks.
    EXPECT_EQ(monthGrid(7, 1, 31).offset, 6);
    EXPECT_EQ(monthGrid(7, 1, 31).weeks, 6);
    EXPECT_EQ(monthGrid(1, 1, 28).weeks, 4);
    EXPECT_EQ(monthGrid(1, 2, 30).offset, 6) << "Monday first, the month starts on a Sunday";
    EXPECT_EQ(monthGrid(1, 1, 30).offset, 0);
}

TEST(InfoCardsAIRows, ValuesColoursAndMeters) {
    AIUsage::Window five = AIUsage::Window::of("5H", 42, 100.0, "%");
    // 7200 seconds after the `now` passed below, which gives "resets 2h". An active window gets
    // the arrow, an inactive one two spaces, so the names stay aligned.
    five.resetsAt = 1000 + 7200;
    five.active = true;
    auto r = aiRow(five, 1000);
    EXPECT_EQ(r.name, "\u25b8 5H");
    EXPECT_EQ(r.value, "42% \u00b7 resets 2h");
    EXPECT_EQ(r.tint, CardTint::of(K::text));
    EXPECT_EQ(r.meter, 0.42);
    auto week = aiRow(AIUsage::Window::of("WEEK", 91, 100.0, "%"), 1000);
    EXPECT_EQ(week.name, "  WEEK");
    EXPECT_EQ(week.tint, CardTint::of(K::alert));
    // The text shows the real 104%, while the meter is held at full.
    auto over = aiRow(AIUsage::Window::of("5H", 104, 100.0, "%"), 1000);
    EXPECT_EQ(over.value, "104%");
    EXPECT_EQ(over.meter, 1.0);
    EXPECT_EQ(over.tint, CardTint::of(K::alert));
    EXPECT_EQ(aiRow(AIUsage::Window::of("X", 70, 100.0, "tok"), 0).tint, CardTint::accentAt(3));
    AIUsage::Window typical = AIUsage::Window::of("5H", 1'200'000, std::nullopt, "tok");
    // With no limit, use is measured against the baseline: 1.2M / 600K = 2.0x. The meter is full
    // at three times typical, hence 2/3.
    typical.baseline = 600'000;
    auto busy = aiRow(typical, 0);
    EXPECT_EQ(busy.value, "1.2M  2.0x typical");
    EXPECT_EQ(busy.tint, CardTint::accentAt(3));
    EXPECT_NEAR(*busy.meter, 2.0 / 3, 1e-9);
    // A tenth of the baseline is described as quiet instead of as a multiple.
    typical.used = 60'000;
    EXPECT_EQ(aiRow(typical, 0).value, "60K  quiet");
    EXPECT_EQ(aiRow(typical, 0).tint, CardTint::accentAt(2));
    // With neither limit nor baseline there is nothing to measure against, so the meter is absent,
    // not zero.
    auto bare = aiRow(AIUsage::Window::of("24H", 1.25, std::nullopt, "USD"), 0);
    EXPECT_EQ(bare.value, "$1.25");
    EXPECT_EQ(bare.meter, std::nullopt);
}

TEST(InfoCardsThresholds, SignalCoresVolumesMemory) {
    // The stronger side includes its limit: -60 is still primary and -72 still in the middle band.
    EXPECT_EQ(signalTint(-60), CardTint::of(K::primary));
    EXPECT_EQ(signalTint(-61), CardTint::accentAt(3));
    EXPECT_EQ(signalTint(-72), CardTint::accentAt(3));
    EXPECT_EQ(signalTint(-73), CardTint::of(K::alert));
    EXPECT_EQ(ratioTint(27), CardTint::accentAt(3));
    EXPECT_EQ(ratioTint(-35), CardTint::of(K::alert));
    EXPECT_EQ(ratioTint(40), CardTint::of(K::primary));
    EXPECT_EQ(signalFraction(-40), 1);
    EXPECT_EQ(signalFraction(-95), 0);
    EXPECT_EQ(coreTint(0.85), CardTint::of(K::alert));
    EXPECT_EQ(coreTint(0.55), CardTint::accentAt(3));
    EXPECT_EQ(coreTint(0.549), CardTint::of(K::primary));
    // Ten bars leave nine gaps of 3, so (302 - 27) / 10 = 27.5. With 200 bars the gaps alone
    // exceed the width, and the result stops at 2.
    EXPECT_EQ(coreBarWidth(302, 10), 27.5);
    EXPECT_EQ(coreBarWidth(302, 200), 2);
    auto vol = [](double total, double free) {
        Metrics::Volume v;
        v.total = total;
        v.free = free;
        return v;
    };
    // The tint follows the free share, limits included: 8% is an alert and 8.1% is not, 20% is in
    // the middle band and 20.1% is primary. Exactly 0 free gets a tint of its own instead of the
    // alert.
    EXPECT_EQ(volumeTint(vol(100, 8)), CardTint::of(K::alert));
    EXPECT_EQ(volumeTint(vol(1000, 81)), CardTint::accentAt(3));
    EXPECT_EQ(volumeTint(vol(100, 20)), CardTint::accentAt(3));
    EXPECT_EQ(volumeTint(vol(1000, 201)), CardTint::of(K::primary));
    EXPECT_EQ(volumeTint(vol(100, 0)), CardTint::accentAt(0));
    // More free space than the total would give a negative share, which is held at 0.
    EXPECT_EQ(usedShare(vol(100, 150)), 0);
    EXPECT_EQ(memTint("CRIT"), CardTint::of(K::alert));
    EXPECT_EQ(memTint("SWAP"), CardTint::accentAt(3));
    EXPECT_EQ(memTint("OK"), CardTint::of(K::primary));
    Metrics::Sample s;
    // The headline shows 100 minus the available share. 120 and -5 would give -20% and 105%, so
    // both ends are clamped.
    s.availablePercent = 120;
    EXPECT_EQ(memHeadline(s).substr(0, 3), "0% ");
    s.availablePercent = -5;
    EXPECT_EQ(memHeadline(s).substr(0, 5), "100% ");
}

TEST(InfoCardsWiFiRows, AssociatedAndNot) {
    Metrics::WiFiInfo off;
    auto rows = wifiRows(off, 0, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value, "OFF");
    off.powered = true;
    EXPECT_EQ(wifiRows(off, 0, 0)[0].value, "ON \u00b7 NOT ASSOCIATED");
    Metrics::WiFiInfo on;
    on.powered = on.associated = true;
    on.rssi = -65;
    on.noise = -92;
    on.txRate = 866.7;
    on.security = "OPEN";
    on.band = "5 GHz";
    on.channel = 36;
    // The second argument is the download rate and the third the upload rate, but the rows list
    // upload first. The ratio is signal minus noise, -65 + 92 = 27 dB, and the link rate drops its
    // fraction.
    auto r = wifiRows(on, 3'145'728, 0.5);
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[2].value, "27 dB");
    EXPECT_EQ(r[2].tint, CardTint::accentAt(3));
    EXPECT_EQ(r[3].value, "866 Mb/s");
    EXPECT_EQ(r[4].value, "\u25b2 IDLE");
    EXPECT_EQ(r[5].value, "\u25bc 3.0 MB/s");
    EXPECT_EQ(r[6].value, "5 GHz \u00b7 ch 36");
    EXPECT_EQ(r[8].tint, CardTint::of(K::alert));
    EXPECT_EQ(r[9].value, "RESTRICTED");
    EXPECT_EQ(wifiHeadline(on), "5 GHz");
    Metrics::WiFiInfo bare;
    bare.powered = bare.associated = true;
    EXPECT_EQ(wifiHeadline(bare), "LINK ACTIVE");
    EXPECT_EQ(wifiHeadline(Metrics::WiFiInfo()), "NO LINK");
}

TEST(InfoCardsComms, RowsAndTitles) {
    EXPECT_EQ(commsShape({}, 0).height, 120);
    EXPECT_EQ(commsShape({}, 0).title, "COMMS \u00b7 Quiet");
    // A group takes a header row plus its items, of which at most five are listed, so 5 and 9 give
    // the same height.
    EXPECT_EQ(commsShape({4}, 0).rows, 5);
    EXPECT_EQ(commsShape({5}, 0).rows, 6);
    EXPECT_EQ(commsShape({9}, 0).rows, 6);
    EXPECT_EQ(commsShape({}, 2).rows, 3);
    // The title adds up both groups and the second argument: 2 + 1 + 1 = 4.
    EXPECT_EQ(commsShape({2, 1}, 1).title, "COMMS \u00b7 4 waiting");
}

TEST(InfoCardsWeather, ZipValidation) {
    // Validation expects exactly five digits and is given trimmed text, so blanks around a good
    // code do no harm.
    EXPECT_TRUE(validZip(trimBlanks("  94107\t")));
    for (const char* bad : {"9410", "94107-1234", "9410a", "", "941077"}) EXPECT_FALSE(validZip(trimBlanks(bad))) << bad;
}

}  // namespace
}  // namespace vorn
