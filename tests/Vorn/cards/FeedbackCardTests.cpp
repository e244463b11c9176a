// The feedback card: the form against a loopback feedback service, and its pills' titles.
#include "tests/Vorn/cards/CardsDesk.h"

namespace vorn::test {
namespace {

TEST_F(CardsDesk, FeedbackAgainstTheService) {
    LoopbackHTTPServer server;
    cards->feedbackEndpoint = server.url("/issue");
    cards->feedbackContext = [] { return "Vorn 1.0"; };
    InfoCards::Draft draft{Feedback::Kind::feature, "Add a clock", "please", "an agent"};
    cards->feedbackCard.toggle(bar, draft);
    EXPECT_EQ(cards->panel()->frame().height(), 396);
    EXPECT_EQ(cards->feedbackCard.fbKind, Feedback::Kind::feature);
    EXPECT_EQ(cards->feedbackCard.fbTitle->stringValue(), "Add a clock");
    auto status = [&] { return cards->feedbackCard.fbStatus ? cards->feedbackCard.fbStatus->text.string() : std::string("(closed)"); };
    auto settle = [&](const std::string& not_) {
        return eventually([&] {
            loop.drain();
            return status() != not_;
        });
    };
    cards->feedbackCard.fbTitle->setStringValue("   ");
    cards->feedbackCard.sendFeedback();
    EXPECT_EQ(status(), "A TITLE IS REQUIRED");
    EXPECT_TRUE(server.requests().empty());

    cards->feedbackCard.fbTitle->setStringValue("Add a clock");
    server.script({201, R"({"iid":42})"});
    cards->feedbackCard.sendFeedback();
    cards->feedbackCard.sendFeedback();  // pressed again while on its way: ignored
    EXPECT_TRUE(settle("SENDING\u2026"));
    EXPECT_EQ(status(), "THANK YOU \u00b7 FILED #42");
    EXPECT_EQ(server.requests().size(), 1u);
    advance(2.3);
    EXPECT_EQ(cards->showing(), "");

    cards->feedbackCard.toggle(bar, std::nullopt);
    EXPECT_EQ(cards->panel()->frame().height(), 372);
    cards->feedbackCard.fbTitle->setStringValue("Bug");
    server.script({201, R"({"url":"https://example.com/7"})"});
    cards->feedbackCard.sendFeedback();
    EXPECT_TRUE(settle("SENDING\u2026"));
    EXPECT_EQ(status(), "THANK YOU \u00b7 FILED https://example.com/7");
    server.script({429, "{}"});
    cards->feedbackCard.sendFeedback();
    EXPECT_TRUE(settle("THANK YOU \u00b7 FILED https://example.com/7") && settle("SENDING\u2026"));
    EXPECT_EQ(status(), "NOT SENT \u00b7 TOO MANY REPORTS JUST NOW \u2014 WAIT A MINUTE");
    EXPECT_TRUE(logged("feedback: refused \u2014 "));
}

// Pill titles are set right, ending 16 points before the pill's right end; the feedback card's kind
// pills carry theirs centred. Measured on the rendered card: the columns of each pill holding title
// pixels (the ground colour on the pill's colour).
TEST_F(CardsDesk, PillTitlesEndSixteenPointsFromTheRightKindPillsAreCentred) {
    cards->feedbackCard.toggle(bar, std::nullopt);
    Bitmap shot = cards->panel()->render(1);
    auto titleColumns = [&](const std::string& id) {
        View* pill = cards->panel()->contentView()->viewWithIdentifier(id);
        EXPECT_TRUE(pill) << id;
        if (!pill) return std::pair<double, double>{0, 0};
        // Window coordinates have their origin at the bottom left; the bitmap's rows run down.
        const CGRect r = pill->convertRectTo(pill->bounds(), nullptr);
        const double H = cards->panel()->contentView()->frame().height();
        const Color fill = shot.pixel(int(r.minX() + 3), int(H - r.midY()));
        double first = -1, last = -1;
        // Rows about the middle, clear of the rounded ends.
        for (int x = int(r.minX()) + 4; x < int(r.maxX()) - 4; ++x)
            for (int y = int(H - r.midY()) - 5; y <= int(H - r.midY()) + 5; ++y) {
                const Color c = shot.pixel(x, y);
                if (std::abs(c.red - fill.red) + std::abs(c.green - fill.green) + std::abs(c.blue - fill.blue) > 0.3) {
                    if (first < 0) first = x - r.minX();
                    last = x - r.minX();
                }
            }
        return std::pair<double, double>{first, r.width() - 1 - last};  // margins left and right
    };
    for (const char* id : {"fb.send", "fb.cancel"}) {
        auto [left, right] = titleColumns(id);
        EXPECT_GE(right, 16) << id;
        EXPECT_LE(right, 16 + 4) << id << ": the title ends at the tail indent (its letter spacing aside)";
        EXPECT_GT(left, right) << id;
    }
    for (const char* id : {"fb.BUG", "fb.FEATURE", "fb.COMMENT"}) {
        auto [left, right] = titleColumns(id);
        EXPECT_NEAR(left, right, 4) << id;
    }
}

}  // namespace
}  // namespace vorn::test
