// One message bubble's arithmetic: frames by direction, sender, quote, media, card, buttons and
// pills; the row height that must always equal the bubble plus 8 plus the reaction row; and the
// bubble's texts.
#include "VornCore/messages/BubbleLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
using namespace vorn::BubbleLayout;
using MessagesProvider::Media;

TEST(BubbleLayout, FramesByKindOfMessage) {
    struct Case {
        std::string name;
        Input in;
        Frame bubble;
        double contentWidth;
    };
    // The base case: 120 of text and 16 of padding on each side make 152, and the right margin of
    // 16 puts the left edge at 600 - 16 - 152 = 432. The height is 9 + 18 + 14 + 9 = 50. The next
    // three inputs are copies with a few fields changed.
    Input outboundPlain;
    outboundPlain.rowWidth = 600;
    outboundPlain.outbound = true;
    outboundPlain.text = {120, 18};
    outboundPlain.metaWidth = 50;
    Input group = outboundPlain;
    group.outbound = false;
    // Narrower than the text, so the name adds height but no width.
    group.nameWidth = 60.2;
    Input failedMeta = outboundPlain;
    // Wider than the text, so the meta line sets the width: 185 of content and 32 of padding make
    // 217.
    failedMeta.metaWidth = 180.3;
    Input narrowed = group;
    // 500 is more than a row of 600 allows, so the content stops at 420. The button row adds 32 to
    // the group bubble's height, 65 + 32 = 97.
    narrowed.buttonWidths = {500, 80};
    Input mediaOnly;
    mediaOnly.rowWidth = 600;
    // The two items are stacked with a gap of 6. With no sender name there is no disc, so the
    // bubble starts at the margin of 16.
    mediaOnly.media = {{240, 135}, {240, 28}};
    mediaOnly.metaWidth = 40;
    const std::vector<Case> cases = {
        {"outbound plain", outboundPlain, {432, 0, 152, 50}, 120},
        {"inbound group sender", group, {46, 0, 152, 65}, 120},
        {"failed meta widens", failedMeta, {600 - 16 - 217, 0, 217, 50}, 185},
        {"buttons narrowed to 420", narrowed, {46, 0, 452, 97}, 420},
        {"media without text", mediaOnly, {16, 0, 272, 9 + 135 + 6 + 28 + 14 + 9}, 240},
    };
    for (const auto& c : cases) {
        const Layout l = layout(c.in);
        EXPECT_EQ(l.bubble, c.bubble) << c.name;
        EXPECT_DOUBLE_EQ(l.contentWidth, c.contentWidth) << c.name;
        // The meta line ends 9 above the bubble's bottom whatever else the bubble holds.
        EXPECT_DOUBLE_EQ(l.meta.maxY() + 9, l.bubble.h) << c.name;
    }
    const Layout g = layout(group);
    EXPECT_EQ(g.name, (Frame{16, 7, 120, 15}));
    // The disc is placed in the row and the name in the bubble: 16 + 24 + a gap of 6 gives the
    // bubble's left edge at 46.
    EXPECT_EQ(g.disc, (Frame{16, 0, 24, 24}));
    EXPECT_EQ(g.body, (Frame{16, 24, 120, 18}));
    const Layout n = layout(narrowed);
    EXPECT_EQ(n.buttons, (std::vector<Frame>{{16, 48, 420, 24}, {442, 48, 80, 24}}));
}

TEST(BubbleLayout, PillsLineUpUnderTheBubbleByDirection) {
    Input in;
    in.rowWidth = 600;
    in.outbound = true;
    in.text = {100, 18};
    in.pillLabelWidths = {10, 20};
    Layout l = layout(in);
    // Each pill is its label plus 14, so 24 and 34 wide, 4 apart. The bubble is 50 high and the
    // pills start 2 below it. For outbound messages the last pill ends at the bubble's right edge,
    // 584.
    EXPECT_EQ(l.pills, (std::vector<Frame>{{600 - 16 - 34 - 4 - 24, 52, 24, 20}, {600 - 16 - 34, 52, 34, 20}}));
    in.outbound = false;
    l = layout(in);
    // For inbound messages the first pill starts 6 inside the bubble's left edge of 16, and the
    // next at 22 + 24 + 4 = 50.
    EXPECT_EQ(l.pills, (std::vector<Frame>{{22, 52, 24, 20}, {50, 52, 34, 20}}));
}

// rowHeight() works from heights and flags alone, without laying out the bubble. If a part's
// height changes in only one of the two functions, rows and bubbles drift apart, and this test
// notices.
TEST(BubbleLayout, RowHeightIsAlwaysTheBubblePlusEightPlusReactions) {
    // Seven bits give every combination of the seven parts, including mask 0, a message with none
    // of them.
    for (int mask = 0; mask < 128; ++mask) {
        Input in;
        RowInput row;
        in.rowWidth = 700;
        const bool text = mask & 1, sender = mask & 2, quote = mask & 4, media = mask & 8, card = mask & 16,
                   buttons = mask & 32, reactions = mask & 64;
        // The inner assignment gives the same 37 to both inputs, so they cannot disagree.
        if (text) in.text = {150, row.textHeight = 37};
        if (sender) in.nameWidth = 50;
        if (quote) in.quoteWidth = 90;
        if (media) {
            in.media = {{240, 180}, {240, 28}};
            row.mediaHeights = {180, 28};
        }
        if (card) {
            // The card's image shares bit 0 with the text, so a card has an image exactly when the
            // message has text.
            in.card = Input::Card{300, (mask & 1) != 0, 15.3};
            row.cardHeight = cardHeight(300, in.card->image, 15.3);
        }
        if (buttons) in.buttonWidths = {90};
        if (reactions) in.pillLabelWidths = {12};
        row.sender = sender;
        row.quote = quote;
        row.buttons = buttons;
        row.reactions = reactions;
        const Layout l = layout(in);
        EXPECT_DOUBLE_EQ(rowHeight(row), l.bubble.h + 8 + (reactions ? 24 : 0)) << mask;
    }
    EXPECT_DOUBLE_EQ(cardHeight(300, true, 15.3), 180.75 + 17 + 24);
    // The last argument counts as 34 when it is 80, and as 17 when it is 15.3 above.
    EXPECT_DOUBLE_EQ(cardHeight(300, false, 80), 6 + 34 + 24);
    // The widths follow 70 percent of the row less 32 of padding: 300 gives 210 - 32 = 178, and
    // 520 gives 364 - 32 = 332. Cards are also kept between 168 and 300, so 280, which would give
    // 164, is raised.
    EXPECT_DOUBLE_EQ(cardWidth(1000), 300);
    EXPECT_DOUBLE_EQ(cardWidth(300), 178);
    EXPECT_DOUBLE_EQ(cardWidth(280), 168);
    EXPECT_DOUBLE_EQ(textWidth(520), 332);
}

TEST(BubbleLayout, MetaChipsBadgesAndPills) {
    // An incoming message shows only its time, even with a status. A failure's reason is trimmed
    // and follows a dash. The colon alone brings the dash, so "failed:" ends in one with nothing
    // after it.
    const std::vector<std::tuple<bool, std::optional<std::string>, std::string>> metas = {
        {false, "failed", "7:48 AM"},
        {true, std::nullopt, "7:48 AM \u00b7 \u2713"},
        {true, "sending", "7:48 AM \u00b7 SENDING\u2026"},
        {true, "delivered", "7:48 AM \u00b7 \u2713\u2713"},
        {true, "READ", "7:48 AM \u00b7 \u2713\u2713 READ"},
        {true, "failed: no signal ", "7:48 AM \u00b7 FAILED \u2014 no signal"},
        {true, "failed:", "7:48 AM \u00b7 FAILED \u2014 "},
        {true, "failed", "7:48 AM \u00b7 FAILED"},
    };
    for (const auto& [out, status, text] : metas) EXPECT_EQ(meta("7:48 AM", out, status), text) << status.value_or("-");

    auto media = [](Media::Kind kind, Media::State::Case state, std::string name = "", std::string path = "", std::string error = "") {
        Media m;
        m.kind = kind;
        m.state.state = state;
        m.state.error = std::move(error);
        // An empty name leaves the field unset, which lets the title fall back to the path or the
        // kind.
        if (!name.empty()) m.name = name;
        m.path = std::move(path);
        return m;
    };
    using K = Media::Kind;
    using S = Media::State::Case;
    // The name comes first, then the last part of the path, then the kind. A ready image differs
    // by the flag: set, it is shown as a named file; clear, as still being fetched, under its kind
    // even though it has a name.
    const std::vector<std::tuple<Media, bool, std::string>> chips = {
        {media(K::image, S::failed, "a.jpg", "", "too big"), false, "\u26a0 a.jpg \u2014 too big"},
        {media(K::file, S::pending, "", "/x/report.pdf"), false, "\u23f3 report.pdf \u2014 downloading\u2026"},
        {media(K::video, S::expired), false, "\U0001F5C4 video \u2014 expired here; on the phone"},
        {media(K::audio, S::ready, "memo.m4a"), false, "\u266a memo.m4a"},
        {media(K::file, S::ready, "notes.txt"), false, "\U0001F4CE notes.txt"},
        {media(K::image, S::ready, "p.png"), true, "\U0001F4CE p.png"},
        {media(K::image, S::ready, "p.png"), false, "\u23f3 image \u2014 fetching\u2026"},
    };
    for (const auto& [m, block, title] : chips) EXPECT_EQ(chipTitle(m, block), title);

    EXPECT_EQ(durationBadge(75), "1:15");
    // Fractions are dropped and minutes do not roll over into hours.
    EXPECT_EQ(durationBadge(3600.9), "60:00");
    // None of these can become a number of minutes; 1e300 is finite but too large for any integer
    // type.
    for (double bad : {std::nan(""), -1.0, 1e300}) EXPECT_FALSE(durationBadge(bad)) << bad;
    // A count of 1 is not written out.
    EXPECT_EQ(pillLabel({"\U0001F44D", 1, false, {}}), "\U0001F44D");
    EXPECT_EQ(pillLabel({"\U0001F44D", 3, false, {}}), "\U0001F44D 3");
}
