// The Cloudflare dashboard as layers: texts (after upper-casing), frames, colours, click regions and
// their order, with a fixed text measurer and a fixed clock in UTC; pictures with sampled pixels;
// the three states, sizes, section persistence, hover radii, layouts, tables and billing meters.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"
#include "support/TestSupport.h"
#include "tests/Vorn/widgets/ConsolePanelFixture.h"

namespace vorn::test {
namespace {

using Cloudflare::Snapshot;

constexpr double kFetched = 1'791'196'200;  // 2026-10-05T10:30:00Z

// The values are picked so that sums are easy to check: seven days of 100, 200 up to 700 requests
// make 2800, read later as 2.8K, and seven times 1000 bytes make 7.0 KB. The account id holds a
// space on purpose, so links have to encode it as acc%201. There are four zones, one worker, one
// tunnel and no pages, which the footer counts rely on.
Snapshot account() {
    Snapshot s;
    s.fetchedAt = kFetched;
    s.account = Cloudflare::Account{"acc 1", "Relay Works"};
    s.zones = {{"z1", "alpha.example", "active", "Free", false}, {"z2", "beta.example", "active", "Pro", false},
               {"z3", "gamma.example", "pending", "Free", false}, {"z4", "delta.example", "active", "Free", false}};
    s.zoneTraffic = {{"z1", {900, 9000, 1, 400, 30}}};
    s.workers = {{"api", kFetched - 600, 1500, 0}};
    s.tunnels = {{"t1", "office", "healthy", 2}};
    const char* days[] = {"2026-09-29", "2026-09-30", "2026-10-01", "2026-10-02", "2026-10-03", "2026-10-04", "2026-10-05"};
    for (int d = 0; d < 7; ++d) s.traffic.push_back({days[d], {100 * (d + 1), 1000, d == 6 ? 350 : 0, 10, 7}});
    return s;
}

// The environment members are set up before the constructor body runs, so tzset there already sees
// UTC. Without that call the C library could keep a time zone it read earlier, and the 10:30 sync
// time and the weekday captions would depend on the machine.
struct CloudflarePanel : ConsolePanelFixture<CloudflareView> {
    ScopedEnv tz{"TZ", std::string("UTC")};
    ScopedEnv lang{"LANG", std::string("C")};

    CloudflarePanel() : ConsolePanelFixture("vorn-cloudflare-view") {
        tzset();
        make(1400, 820);
    }

    // Replaces the view with a new one of the given size. A stored section has to be in
    // UserDefaults before this call for the new view to start in it. Nothing is shown until the
    // caller runs show or rebuild.
    void make(double w, double h) {
        view = std::make_shared<CloudflareView>(CGRect(0, 0, w, h));
        view->now = [] { return kFetched + 60; };
        view->locale = "en_US";
        view->origins = {"https://dash.example", "https://one.example"};
        // Every character 10 points wide at any size: widths in tests are plain arithmetic.
        view->measure = [](const std::string& text, double) { return 10.0 * double(UnicodeText::characterCount(text)); };
    }
    // Takes the snapshot by value, so a test can go on changing its own copy and show it again.
    // Setting the snapshot is followed by an explicit rebuild; the layers and click regions read
    // afterwards belong to this snapshot.
    void show(Snapshot s) {
        view->snapshot = std::make_shared<const Snapshot>(std::move(s));
        view->rebuild();
    }
};

TEST_F(CloudflarePanel, ScanningNoLinkAndTheSizesThatDrawNothing) {
    view->rebuild();
    EXPECT_EQ(find("CLOUDFLARE ACCOUNT")->string, "CLOUDFLARE ACCOUNT  \u00b7  STANDING BY");
    EXPECT_EQ(find("SCANNING SUBSPACE")->frame, CGRect(38, 82, 1400 - 172, 22));
    EXPECT_EQ(view->squares.size(), 2u) << "RELAY and STATUS";
    EXPECT_EQ(view->squares[0], CGRect(1400 - 98, 106, 84, 60)) << "the rail stands on the right";
    EXPECT_EQ(view->hits.size(), 1u) << "only the header bar";
    // The search text is just the start of the title. At 10 points a character, 280 less the extra
    // 10 leaves 270 points, a title of 27 characters.
    EXPECT_EQ(find("CLOUDFLARE \u00b7 SUBSPACE")->frame, CGRect(1400 - 22 - 280, 14, 280, 24))
        << "the measured title plus 10, 22 from the right";
    // No rebuild is called here, so setScanning itself has to refresh the header text.
    view->setScanning(true);
    EXPECT_EQ(find("CLOUDFLARE ACCOUNT")->string, "CLOUDFLARE ACCOUNT  \u00b7  SCANNING\u2026");
    view->setScanning(false);

    int refreshes = 0;
    view->onRefresh = [&] { ++refreshes; };
    Snapshot refused = account();
    // The account and its zones are still in this snapshot, yet a refused token must put the whole
    // panel into the no-link state, with the reason in upper case.
    refused.denied["TOKEN"] = "Keychain locked";
    show(refused);
    EXPECT_EQ(find("RELAY WORKS")->string, "RELAY WORKS  \u00b7  SYNC 10:30");
    EXPECT_EQ(find("NO SUBSPACE LINK")->string, "NO SUBSPACE LINK \u2014 KEYCHAIN LOCKED");
    EXPECT_EQ(find("NO SUBSPACE LINK")->colour, amber());
    // The command names the keychain tool this machine has.
    const std::string tool = CloudflareAPIClient::keychainCommand();
    ASSERT_TRUE(find(tool + " unlock-keychain")) << "a locked keychain wants unlocking; mono keeps its case";
    EXPECT_FALSE(find(tool + " add-generic-password")) << "the token is stored already";
    EXPECT_FALSE(find("REQUESTS \u00b7 7D")) << "nothing else of the snapshot";
    ASSERT_TRUE(click(40, 210)) << "REFRESH";
    EXPECT_EQ(refreshes, 1);
    // A token the API refuses reads no account: the refusal, not an empty account on a free plan.
    Snapshot stale;
    // Unlike the refusal above, this snapshot has no account at all and the refusal sits under
    // ACCOUNT, not TOKEN. It must end in the same no-link state, but with the command for storing
    // a token.
    stale.fetchedAt = refused.fetchedAt;
    stale.denied["ACCOUNT"] = "10000 Authentication error";
    show(stale);
    ASSERT_TRUE(find("NO SUBSPACE LINK"));
    EXPECT_EQ(find("NO SUBSPACE LINK")->string, "NO SUBSPACE LINK \u2014 10000 AUTHENTICATION ERROR");
    EXPECT_TRUE(find(tool + " add-generic-password -s CLOUDFLARE_API_TOKEN -a \"$USER\" -w")) << "a new token to store";
    EXPECT_FALSE(find("FREE PLAN"));
    show(refused);
    EXPECT_TRUE(click(100, 25)) << "the header bar";
    EXPECT_EQ(URLOpener::opened().back(), "https://dash.example/acc%201");

    struct Size {
        double w, h;
        bool drawn;
    };
    // Both limits are exclusive: a width of 400 or a height of 300 draws nothing and leaves no
    // click regions, while 401 by 301 draws. The glow must stay attached to the root layer in all
    // three cases, including the empty ones.
    for (const Size size : {Size{400, 820, false}, Size{1400, 300, false}, Size{401, 301, true}}) {
        make(size.w, size.h);
        view->rebuild();
        EXPECT_EQ(!texts().empty(), size.drawn) << size.w << "x" << size.h;
        EXPECT_EQ(!view->hits.empty(), size.drawn) << size.w << "x" << size.h;
        EXPECT_EQ(view->glow.layer()->superlayer(), view->layer().get()) << "the glow stays on top";
    }
}

TEST_F(CloudflarePanel, SectionIsRememberedAndSameSectionDoesNotRebuild) {
    struct Case {
        std::optional<std::string> stored;
        CloudflareView::Section section;
    };
    // Nothing stored, mixed case and an empty string all end at zones; the exact upper-case name
    // selects tunnels.
    const Case cases[] = {{std::nullopt, CloudflareView::Section::zones},
                          {std::string("Zones"), CloudflareView::Section::zones},
                          {std::string(""), CloudflareView::Section::zones},
                          {std::string("TUNNELS"), CloudflareView::Section::tunnels}};
    for (const auto& c : cases) {
        // Clears the value left by the previous case, otherwise the nullopt case could read an old
        // one. The view is made after the store is filled, because an existing view would keep its
        // section.
        UserDefaults::resetStandard();
        if (c.stored) UserDefaults::standard().setString("cloudflare.section", *c.stored);
        make(1400, 820);
        EXPECT_EQ(view->section(), c.section) << c.stored.value_or("(none)");
    }
    // The view left by the last case is already on tunnels. Overwriting the store behind its back
    // shows that setSection writes the name even when the section is unchanged and the rebuild is
    // skipped.
    UserDefaults::standard().setString("cloudflare.section", "junk");
    const int before = view->rebuilds();
    view->setSection(CloudflareView::Section::tunnels);
    EXPECT_EQ(view->rebuilds(), before) << "the same section";
    EXPECT_EQ(UserDefaults::standard().string("cloudflare.section"), "TUNNELS") << "stored every time";
    view->setSection(CloudflareView::Section::usage);
    EXPECT_EQ(view->rebuilds(), before + 1);
}

TEST_F(CloudflarePanel, HoverRadiiAndTheFirstRegionWins) {
    show(account());
    EXPECT_EQ(view->hoverTarget({30, 20})->radius, 9) << "the 18-high header bar";
    EXPECT_EQ(view->hoverTarget({30, 20})->key, "22,17");
    const CGRect block = view->squares.front();
    EXPECT_EQ(view->hoverTarget({block.midX(), block.midY()})->radius, 2);
    auto pill = find("REFRESH");
    ASSERT_TRUE(pill);
    EXPECT_EQ(view->hoverTarget({pill->frame.midX(), pill->frame.midY()})->radius, 12);
    // Overlapping regions: only the first added runs.
    int first = 0, second = 0;
    // Drops the regions the view drew, so just the two below can answer. They overlap from 50 to
    // 100 on both axes, so the click at 60, 60 lies in both, and the order in the list decides.
    view->hits.clear();
    view->hits.emplace_back(CGRect(0, 0, 100, 100), [&] { ++first; });
    view->hits.emplace_back(CGRect(50, 50, 100, 100), [&] { ++second; });
    EXPECT_TRUE(click(60, 60));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(CloudflarePanel, LayoutsByWidthAndHeight) {
    struct Case {
        double w, h;
        bool wide;
        std::size_t blocks;
        double blockX, K;
    };
    // The layout turns wide at exactly 1000 points. In both wide cases the first block's x is 36
    // percent of the width less 96: 360 - 96 = 264 and 504 - 96 = 408. Wide adds three blocks to
    // the six of the rail. At a height of 350 the rail loses one block and the height of the first
    // falls from 60 to 28.
    const Case cases[] = {
        {999, 820, false, 6, 14, 60},
        {1000, 820, true, 6 + 3, 360 - 26 - 70, 60},
        {1400, 820, true, 6 + 3, 504 - 26 - 70, 60},
        {999, 350, false, 5, 14, 28},
    };
    for (const auto& c : cases) {
        make(c.w, c.h);
        show(account());
        EXPECT_EQ(view->squares.size(), c.blocks) << c.w << "x" << c.h;
        EXPECT_EQ(view->squares.front(), CGRect(c.blockX, 106, 84, c.K)) << c.w << "x" << c.h;
        EXPECT_EQ(find("INVENTORY").has_value(), c.wide) << c.w;
        EXPECT_EQ(find("SUBSPACE RELAY NETWORK").has_value(), c.wide) << c.w;
    }
    // Narrow readouts stand in one row from 598 points.
    for (double w : {597.0, 598.0}) {
        make(w, 820);
        show(account());
        // The label sits under a 28-high number. At 598 it is in the first row, at 78 + 28 = 106;
        // at 597 it has wrapped one 50-point row down, to 156.
        const double labelTop = find("VISITORS / DAY")->frame.minY();
        EXPECT_EQ(labelTop, w >= 598 ? 78 + 28 : 78 + 50 + 28) << w;
    }
    // The wide footer names the palette, the narrow one the sync time.
    make(1400, 820);
    show(account());
    // The palette name is read from the current theme, so the expectation holds whichever palette
    // is active.
    EXPECT_EQ(find("4 ZONES")->string, "4 ZONES \u00b7 1 WORKERS \u00b7 0 PAGES \u00b7 " +
                                           UnicodeText::upper(Theme::palette().name) + " \u00b7 10:30");
    make(999, 820);
    show(account());
    EXPECT_EQ(find("4 ZONES")->string, "4 ZONES \u00b7 1 WORKERS \u00b7 0 PAGES \u00b7 SYNC 10:30");
}

TEST_F(CloudflarePanel, WideLayoutEdgeStatusInventoryAndPills) {
    Snapshot s = account();
    show(s);
    Bitmap clean = picture();
    // This rectangle is used again on the second picture, which works because the panel keeps its
    // size between the two. Index 7 is EDGE and 8 is STATUS, both after the six rail blocks, so a
    // change in drawing order breaks these lookups.
    const CGRect edge = view->squares[7];
    EXPECT_TRUE(anyIn(clean, edge, c(Theme::accent(1)))) << "EDGE without refusals";
    EXPECT_FALSE(anyIn(clean, edge, amber()));
    EXPECT_EQ(clean.pixel(200, 26), c(Theme::accent(1))) << "the header bar";

    s.denied["BILLING"] = "9109 Invalid access token";
    // A second, degraded tunnel turns STATUS amber, while the refused BILLING section accounts for
    // EDGE and for the NO ACCESS text.
    s.tunnels.push_back({"t2", "lab", "degraded", 0});
    view->setScanning(true);
    show(s);
    Bitmap refused = picture();
    EXPECT_TRUE(anyIn(refused, edge, amber())) << "EDGE amber with one refused section";
    EXPECT_TRUE(anyIn(refused, view->squares[8], amber())) << "STATUS amber: tunnel trouble";
    auto usageRow = find("NO ACCESS");
    ASSERT_TRUE(usageRow);
    EXPECT_EQ(usageRow->colour, amber());
    auto scanning = find("SCANNING");
    ASSERT_TRUE(scanning);
    int refreshes = 0;
    view->onRefresh = [&] { ++refreshes; };
    // The height is borrowed from the DASHBOARD pill, which shares the row; x 40 falls in the
    // scanning pill to its left.
    ASSERT_TRUE(click(40, find("DASHBOARD")->frame.midY()));
    EXPECT_EQ(refreshes, 1) << "the lit SCANNING pill still asks";
    ASSERT_TRUE(click(find("DASHBOARD")->frame.midX(), find("DASHBOARD")->frame.midY()));
    EXPECT_EQ(URLOpener::opened().back(), "https://dash.example/acc%201");
    // Inventory rows select their section.
    const auto workersRow = find("WORKERS");
    ASSERT_TRUE(workersRow);
    ASSERT_TRUE(click(workersRow->frame.minX() + 2, workersRow->frame.midY()));
    EXPECT_EQ(view->section(), CloudflareView::Section::workers);
}

TEST_F(CloudflarePanel, SectionTableRowsLinksMoreAndPartial) {
    make(999, 500);  // narrow: table at x 120, w 861; floor 432
    Snapshot s = account();
    show(s);
    auto head = find("ZONES \u00b7 4");
    ASSERT_TRUE(head);
    // The totals are summed over the seven days: 100 + 200 + ... + 700 = 2800 requests and 7 x
    // 1000 = 7000 bytes. Bytes are scaled by 1000 here, since dividing by 1024 would give 6.8.
    EXPECT_EQ(find("7D \u00b7")->string, "7D \u00b7 2.8K REQ \u00b7 7.0 KB");
    ASSERT_TRUE(find("ALPHA.EXAMPLE"));
    const auto alpha = find("ALPHA.EXAMPLE")->frame;
    ASSERT_TRUE(click(alpha.minX() + 1, alpha.midY()));
    EXPECT_EQ(URLOpener::opened().back(), "https://dash.example/acc%201/alpha.example");

    // Short enough that the four zones do not all fit: a more-line.
    make(999, 320);
    show(s);
    auto more = find("+");
    ASSERT_TRUE(more);
    EXPECT_NE(more->string.find("MORE ON THE DASHBOARD"), std::string::npos);
    ASSERT_TRUE(click(more->frame.minX() + 1, more->frame.midY()));
    EXPECT_EQ(URLOpener::opened().back(), "https://dash.example/acc%201");

    // A refused source with rows: the partial line; with no rows: the no-access notice.
    make(999, 820);
    s.denied["ZONE ANALYTICS"] = "not JSON";
    show(s);
    EXPECT_EQ(find("PARTIAL")->string, "PARTIAL \u2014 ZONE ANALYTICS: NOT JSON");
    EXPECT_EQ(find("PARTIAL")->colour, amber());
    // The refusal stays in place while the rows go, so the same denied entry now gives the full
    // notice instead of the partial line.
    s.zones.clear();
    show(s);
    EXPECT_EQ(find("NO ACCESS")->string, "NO ACCESS \u2014 THIS TOKEN CANNOT READ ZONES");
    ASSERT_TRUE(find("ZONE ANALYTICS: not JSON")) << "the reason as given (mono)";
    EXPECT_FALSE(find("ZONE \u00b7"));

    // The header pill steps to the next section.
    s.denied.clear();
    show(s);
    EXPECT_TRUE(find("NOTHING IN THIS SECTION"));
    // The table begins at x 120, so 121 is just inside the header pill.
    ASSERT_TRUE(click(121, find("ZONES \u00b7 0")->frame.midY()));
    EXPECT_EQ(view->section(), CloudflareView::Section::workers);
}

TEST_F(CloudflarePanel, BillingMetersWidthsLevelsAndNote) {
    // Stored before the first make below, so each view built in this test opens on the usage
    // table.
    UserDefaults::standard().setString("cloudflare.section", "USAGE");
    Snapshot s = account();
    // Against the free limits shown in the rows, 150000 of 100K is past the limit and reads OVER
    // in place of a percentage. 80000 of 100K is exactly 0.8 and already amber; 790 of 1K is 0.79
    // and keeps the plain text colour.
    s.usage.workersToday = 150000;  // over the free day
    s.usage.kvToday["read"] = 80000;  // 0.8: near
    s.usage.kvToday["write"] = 790;   // 0.79
    // The table is 138 points narrower than the panel, and the PERIOD column appears once it
    // reaches 480. Headings are looked up by their first two letters because the wide test
    // characters may leave them cut short.
    for (double w : {617.0, 618.0}) {  // table width 479 and 480
        make(w, 820);
        show(s);
        EXPECT_EQ(find("PE").has_value(), w >= 618) << w << ": the PERIOD column";
        EXPECT_TRUE(find("AL")) << w;
    }
    make(1400, 820);  // room for whole names
    show(s);
    const auto over = find("WORKERS REQUESTS");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->colour, c(Theme::palette().alert));
    EXPECT_EQ(find("150K / 100K")->string, "150K / 100K  OVER");
    EXPECT_EQ(find("80K / 100K")->string, "80K / 100K  80%");
    EXPECT_EQ(find("80K / 100K")->colour, amber());
    EXPECT_EQ(find("790 / 1K")->string, "790 / 1K  79%");
    EXPECT_EQ(find("790 / 1K")->colour, c(Theme::palette().text));
    EXPECT_EQ(find("MONTH = UTC")->colour, c(Theme::palette().text).withAlpha(0.5));
    const auto row = find("WORKERS REQUESTS")->frame;
    ASSERT_TRUE(click(row.minX() + 1, row.midY()));
    EXPECT_EQ(URLOpener::opened().back(), "https://dash.example/acc%201/billing");
    s.denied["KV ANALYTICS"] = "kv";
    s.denied["BILLING"] = "bill";
    show(s);
    // KV ANALYTICS was added first, yet BILLING is named first, so the line does not follow the
    // order in which refusals were recorded.
    EXPECT_EQ(find("PARTIAL")->string, "PARTIAL \u2014 BILLING: BILL \u00b7 KV ANALYTICS: KV");
    // A panel too narrow for bar cells draws none, and nothing of negative width.
    make(401, 820);
    show(s);
    ASSERT_TRUE(find("AL"));
    // A named std::function lets the lambda call itself, so the check walks down from the root
    // layer through every nested sublayer.
    std::function<void(const Layer&)> check = [&](const Layer& l) {
        EXPECT_GE(l.frame().width(), 0);
        for (const auto& sub : l.sublayers()) check(*sub);
    };
    check(*view->layer());
}

TEST_F(CloudflarePanel, ReadoutsAndDailyChart) {
    show(account());
    // Two readouts share the 356-point pane with a gap of 10, so one is (356 - 10) / 2 = 173 wide.
    EXPECT_EQ(find("2.8K")->frame, CGRect(30, 78, (356 - 10) / 2.0, 28)) << "REQUESTS · 7D in the wide left pane";
    EXPECT_EQ(find("THREATS \u00b7 7D")->colour, amber());
    EXPECT_EQ(find("VISITORS / DAY")->colour, c(Theme::accent(3)));
    EXPECT_EQ(find("REQUESTS \u00b7 DAILY")->colour, c(Theme::accent(1)));
    const auto captions = [&] {
        std::vector<Text> out;
        // Captions are recognised by their height of 12 alone, so another text of that height
        // would join the list. The count of seven is asserted next, before front and back are
        // used, as these must not be called on an empty vector.
        for (const auto& t : texts())
            if (t.frame.height() == 12) out.push_back(t);
        return out;
    }();
    ASSERT_EQ(captions.size(), 7u);
    EXPECT_EQ(captions.front().string.substr(0, 4), "TUE ");
    EXPECT_EQ(captions.back().string.substr(0, 4), "MON ") << "2026-10-05 is a Monday in UTC";
    // Seven bars 6 apart across the 356-point pane; captions 4 under the 120-point bar area.
    EXPECT_NEAR(captions.back().frame.minX(), 30 + 6 * (320.0 / 7 + 6), 1e-9);
    // Six gaps of 6 leave 356 - 36 = 320 points for seven bars, about 45.7 each. The last starts
    // near 340.3 and ends at 386, the right edge of the pane.
    EXPECT_NEAR(captions.back().frame.width(), 320.0 / 7, 1e-9);
    EXPECT_EQ(captions.back().frame.minY(), 182 + 28 + 120 + 4);
    Snapshot quiet = account();
    // Without daily traffic the chart goes away and THREATS drops from amber to the normal accent,
    // but the readouts keep their places, with VISITORS / DAY still in the second row at 156.
    quiet.traffic.clear();
    show(quiet);
    EXPECT_FALSE(find("REQUESTS \u00b7 DAILY"));
    EXPECT_EQ(find("THREATS \u00b7 7D")->colour, c(Theme::accent(1)));
    EXPECT_EQ(find("VISITORS / DAY")->frame.minY(), 78 + 50 + 28);
}

}  // namespace
}  // namespace vorn::test
