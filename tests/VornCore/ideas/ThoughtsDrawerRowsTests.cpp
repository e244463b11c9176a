// What the thoughts drawer lists and how each row reads: order and filter, counts, glyphs, meta
// lines, text alphas by age, the rebuild signature and the pill geometry.
#include <gtest/gtest.h>

#include "VornCore/ideas/IdeaStamps.h"
#include "VornCore/ideas/ThoughtsDrawerRows.h"

using namespace vorn;
using namespace std::chrono;
namespace R = ThoughtsDrawerRows;
using S = Ideas::Status;

namespace {

// A fixed clock keeps the ages below from depending on when the tests run.
const system_clock::time_point kNow = system_clock::time_point(seconds(1'760'000'000));

std::string stampAgo(seconds ago) { return Ideas::utcStamp(kNow - ago); }

// The default stamp is three hours old, which is where the 3h in the meta lines comes from.
Ideas::Idea idea(int64_t id, S status, std::string ts = stampAgo(hours(3)), std::optional<std::string> spec = {}) {
    return Ideas::Idea{id, "idea " + std::to_string(id), status, std::move(ts), std::move(spec)};
}

std::vector<int64_t> ids(const std::vector<R::Row>& rows) {
    std::vector<int64_t> out;
    for (const auto& r : rows) out.push_back(r.idea.id);
    return out;
}

// Made 30 minutes before kNow; without an argument the hand-off is still waiting.
IdeaSidecar::Hand hand(std::optional<system_clock::time_point> delivered = {}) {
    return IdeaSidecar::Hand{"SCOUT", 4242, "next", kNow - minutes(30), delivered};
}

}  // namespace

TEST(ThoughtsDrawerRows, OrderFilterAndCounts) {
    Ideas::Doc doc;
    // The ideas are deliberately out of display order: promoted comes first, then inbox, done and
    // dropped.
    doc.ideas = {idea(3, S::inbox), idea(5, S::promoted), idea(7, S::inbox), idea(2, S::done), idea(9, S::dropped)};
    IdeaSidecar sidecar;
    sidecar.entry(IdeaSidecar::key("/p", 7)).hand = hand();
    sidecar.entry(IdeaSidecar::key("/p", 2)).hand = hand();  // hidden while done ideas are not shown
    sidecar.entry(IdeaSidecar::key("/p", 3)).hand = hand(kNow - minutes(5));
    sidecar.entry(IdeaSidecar::key("/p", 5)).partner = "live1";
    // Same idea number under another project. If the root were ignored, idea 3 would gain a
    // waiting hand and the count below would be 2 instead of 1.
    sidecar.entry(IdeaSidecar::key("/other", 3)).hand = hand();
    const auto live = [](const std::string& id) { return id == "live1"; };

    const auto open = R::rows(doc, "/p", sidecar, false, live);
    EXPECT_EQ(ids(open), (std::vector<int64_t>{5, 7, 3}));
    EXPECT_TRUE(open[0].partnerLive);
    EXPECT_FALSE(open[1].partnerLive);
    ASSERT_TRUE(open[1].hand);
    // Inbox, refining, waiting: ideas 3 and 7 are in the inbox, 5 is promoted, and 7 has the one
    // waiting hand listed, as the hand for 3 was delivered.
    EXPECT_EQ(R::counts(doc, open), (R::Counts{2, 1, 1}));

    const auto all = R::rows(doc, "/p", sidecar, true, live);
    EXPECT_EQ(ids(all), (std::vector<int64_t>{5, 7, 3, 2, 9}));
    EXPECT_EQ(R::counts(doc, all), (R::Counts{2, 1, 2})) << "a waiting hand counts only while its row is listed";

    // A zero for refining is still written, while the waiting part disappears at zero.
    EXPECT_EQ(R::countsLine(R::Counts{3, 0, 0}), "3 INBOX \u00B7 0 REFINING");
    EXPECT_EQ(R::countsLine(R::Counts{3, 1, 2}), "3 INBOX \u00B7 1 REFINING \u00B7 2 WAITING TO HAND");
    EXPECT_EQ(R::countsLine(std::nullopt), "no project on this tab");
    EXPECT_TRUE(R::rows(Ideas::Doc{}, "/p", sidecar, true, live).empty());
}

TEST(ThoughtsDrawerRows, GlyphsMetaLinesAndAlphas) {
    struct Case {
        const char* name;
        R::Row row;
        std::string_view glyph;
        std::string meta;
    };
    // A waiting hand decides the glyph first, then a live partner, then a spec, then the status.
    // The meta line has its own order: after delivery the glyph shows the partner, but the text
    // still reports the hand-off with the time since delivery. An unreadable stamp drops the age
    // and its separator.
    const Case cases[] = {
        {"waiting beats a live partner", {idea(7, S::inbox), hand(), true}, "\u29D7",
         "#7 \u00B7 INBOX \u00B7 3h \u00B7 \u2192 SCOUT \u00B7 NEXT AT ITS TURN END"},
        {"delivered shows the partner", {idea(7, S::promoted), hand(kNow - minutes(5)), true}, "\u25D0",
         "#7 \u00B7 PROMOTED \u00B7 3h \u00B7 \u2713 HANDED \u2192 SCOUT 5m"},
        {"live partner", {idea(4, S::promoted, stampAgo(hours(3)), "specs/4-x.md"), std::nullopt, true}, "\u25D0",
         "#4 \u00B7 PROMOTED \u00B7 3h \u00B7 PARTNER ON IT"},
        {"spec only", {idea(4, S::promoted, stampAgo(hours(3)), "specs/4-x.md"), std::nullopt, false}, "\u25CF",
         "#4 \u00B7 PROMOTED \u00B7 3h \u00B7 SPEC"},
        {"inbox", {idea(1, S::inbox, stampAgo(seconds(10))), std::nullopt, false}, "\u25CC", "#1 \u00B7 INBOX \u00B7 now"},
        {"done", {idea(2, S::done), std::nullopt, false}, "\u2713", "#2 \u00B7 DONE \u00B7 3h"},
        {"dropped, stamp unreadable", {idea(3, S::dropped, "yesterday"), std::nullopt, false}, "\u2715", "#3 \u00B7 DROPPED"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::glyphText(R::glyph(c.row)), c.glyph) << c.name;
        EXPECT_EQ(R::meta(c.row, kNow), c.meta) << c.name;
    }

    struct Alpha {
        Ideas::Idea idea;
        double alpha;
    };
    // An inbox idea fades once it is more than 14 days old: 14 * 86,400 is 1,209,600 seconds,
    // which still gives 0.92, and one second more gives 0.55. Promoted ideas don't fade with age.
    // Done and dropped ones are at 0.45 whatever their age, but a stamp that can't be read gives
    // 0.92 even for a done idea.
    const Alpha alphas[] = {
        {idea(1, S::inbox, stampAgo(days(15))), 0.55},
        {idea(1, S::inbox, stampAgo(seconds(1'209'600))), 0.92},
        {idea(1, S::inbox, stampAgo(seconds(1'209'601))), 0.55},
        {idea(1, S::promoted, stampAgo(days(15))), 0.92},
        {idea(1, S::done), 0.45},
        {idea(1, S::dropped, stampAgo(days(40))), 0.45},
        {idea(1, S::inbox, ""), 0.92},
        {idea(1, S::done, "not a date"), 0.92},
    };
    for (const auto& a : alphas) EXPECT_DOUBLE_EQ(R::textAlpha(a.idea, kNow), a.alpha) << a.idea.ts;
}

TEST(ThoughtsDrawerRows, SignatureAndPills) {
    const auto base = R::signature(std::string("/p"), 1234, 3, false);
    EXPECT_EQ(base, "/p|1234|3|false");
    // A missing root becomes empty text and a missing second value becomes 0, so the four fields
    // keep their places.
    EXPECT_EQ(R::signature(std::nullopt, std::nullopt, 0, true), "|0|0|true");
    // Each variant changes one field, so a field left out of the signature would make one of them
    // equal to base.
    for (const auto& other : {R::signature(std::string("/q"), 1234, 3, false), R::signature(std::string("/p"), 1235, 3, false),
                              R::signature(std::string("/p"), 1234, 4, false), R::signature(std::string("/p"), 1234, 3, true)})
        EXPECT_NE(other, base);

    // Margins of 8 and three gaps of 6 leave 300 - 16 - 18 = 266, or 66.5 for each of four pills,
    // so they start 72.5 apart. The top is 560 - 24 - 8 = 528.
    const auto pills = R::pillRects(300, 560, 24);
    const double xs[] = {8, 80.5, 153, 225.5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(pills[i].x, xs[i]);
        EXPECT_DOUBLE_EQ(pills[i].w, 66.5);
        EXPECT_DOUBLE_EQ(pills[i].y, 528);
        EXPECT_DOUBLE_EQ(pills[i].h, 24);
    }
}

// A pill's label keeps the pill's width: a label wider than the inset takes the pill's width less 3
// at each end, and only a label wider than that is drawn smaller, never cut.
TEST(ThoughtsDrawerRows, PillLabelsFitTheirPill) {
    struct Case {
        double w, textW;
        Rect frame;
        double scale;
    };
    // The inset takes 6 from each end, 66.5 - 12 = 54.5; the wider frame is 66.5 - 6 = 60.5. Text
    // of 80 is scaled by 60.5 / 80, about 0.756, while 1000 would need 0.0605 and stops at 0.5. A
    // pill of width 0 gets a frame of 0, not -6.
    const Case cases[] = {
        {66.5, 40, {6, 4, 54.5, 16}, 1},      // fits the inset
        {66.5, 54.5, {6, 4, 54.5, 16}, 1},    // exactly
        {66.5, 56, {3, 4, 60.5, 16}, 1},      // a little wider: the pill's width less 3 at each end
        {66.5, 60.5, {3, 4, 60.5, 16}, 1},
        {66.5, 80, {3, 4, 60.5, 16}, 60.5 / 80},
        {66.5, 1000, {3, 4, 60.5, 16}, 0.5},  // never below half size
        {0, 10, {3, 4, 0, 16}, 0.5},          // a pill with no width
    };
    for (const auto& c : cases) {
        const auto label = R::pillLabel(c.w, 24, c.textW);
        EXPECT_DOUBLE_EQ(label.frame.x, c.frame.x) << c.w << " " << c.textW;
        EXPECT_DOUBLE_EQ(label.frame.y, c.frame.y) << c.w << " " << c.textW;
        EXPECT_DOUBLE_EQ(label.frame.w, c.frame.w) << c.w << " " << c.textW;
        EXPECT_DOUBLE_EQ(label.frame.h, c.frame.h) << c.w << " " << c.textW;
        EXPECT_DOUBLE_EQ(label.scale, c.scale) << c.w << " " << c.textW;
        // The condition leaves out rows where the half-size floor still doesn't fit, such as 1000
        // * 0.5 = 500 against 60.5. The small tolerance absorbs rounding from dividing and
        // multiplying back.
        if (c.textW * c.scale <= c.w - 6) EXPECT_LE(c.textW * label.scale, label.frame.w + 1e-9);
    }
}
