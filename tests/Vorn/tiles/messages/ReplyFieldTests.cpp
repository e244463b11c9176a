// The reply field's spelling: one spell document per conversation, results dropped inside what the
// conversation protects, "Don't flag in this conversation" and what a switch of conversation forgets.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Menu.h"
#include "Vorn/tiles/messages/ReplyTextView.h"

namespace vorn {
namespace {

using Range = SpellChecker::Range;

MessagesProvider::Thread thread(const std::string& id, const std::string& name) {
    MessagesProvider::Thread t;
    t.id = id;
    t.name = name;
    return t;
}

// The clock is declared before the loop because members are built in that order and the loop takes
// the clock. The field is a shared pointer so that a test can destroy it early.
struct ReplyFieldTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<ReplyTextView> field = std::make_shared<ReplyTextView>();
    void SetUp() override {
        RunLoop::setMain(&loop);
        field->replyEnabled = true;
        // The ink test renders a bitmap of this same size, so the two have to change together.
        field->setFrame(CGRect(0, 0, 400, 60));
    }
    // The main loop is a member of the fixture, so the global pointer is cleared before the member
    // is destroyed.
    void TearDown() override { RunLoop::setMain(nullptr); }
    // Clears the field first, then inserts the text as typing would, so offsets in the tests count
    // from the start of the new text.
    void type(const std::string& text) {
        field->setString("");
        field->insertText(text);
    }
    // The menu of a right click on the character at a UTF-16 offset.
    std::shared_ptr<Menu> menuOn(std::int32_t offset) {
        auto rect = field->characterRect(offset);
        EXPECT_TRUE(rect);
        const CGPoint origin = field->textContainerOrigin();
        // The character's rectangle is relative to the text container, so the container's origin
        // is added; the middle of the rectangle is sure to hit that character and not its
        // neighbour.
        return field->menuAt(CGPoint(origin.x + rect->midX(), origin.y + rect->midY()));
    }
    // Finds the item by its exact title and gives null when the menu has none. The menu itself
    // must exist, since it is used unchecked.
    static std::shared_ptr<MenuItem> dontFlag(const std::shared_ptr<Menu>& menu) {
        for (const auto& item : menu->items())
            if (item->title == "Don't flag in this conversation") return item;
        return nullptr;
    }
};

TEST_F(ReplyFieldTest, ResultsInsideProtectedRangesAreDropped) {
    type("Zorbulon said teh `qwfp` at https://zxcv.example");
    EXPECT_EQ(field->misspellings().size(), 5u) << "without a conversation every result passes";
    const auto t = thread("c1", "Zorbulon");
    field->updateSpellContext("c1", &t, {});
    ASSERT_TRUE(field->conversationTag());
    // The same text is typed again so that it is checked with the conversation open. "Zorbulon "
    // takes 9 characters and "said " 5, so "teh" starts at 14 and is 3 long.
    type("Zorbulon said teh `qwfp` at https://zxcv.example");
    EXPECT_EQ(field->misspellings(), (std::vector<Range>{{14, 3}})) << "the name, the code and the link are left alone";
}

TEST_F(ReplyFieldTest, DontFlagLastsForTheConversationOnly) {
    const auto a = thread("a", "Ann"), b = thread("b", "Bob");
    field->updateSpellContext("a", &a, {});
    type("see you at glorp");
    // "see you at " is 11 characters long, so "glorp" is the range {11, 5}. Offset 1 below lies in
    // "see" and offset 12 in "glorp".
    ASSERT_EQ(field->misspellings(), (std::vector<Range>{{11, 5}}));
    EXPECT_FALSE(dontFlag(menuOn(1))) << "a correct word offers nothing";
    auto item = dontFlag(menuOn(12));
    ASSERT_TRUE(item);
    // Running the action has two effects: the mark goes from the text already in the field, and
    // the word joins the conversation's own terms.
    item->action(*item);
    EXPECT_TRUE(field->misspellings().empty());
    EXPECT_TRUE(field->shield().manualTerms().count("glorp"));

    field->updateSpellContext("b", &b, {});
    type("see you at glorp");
    EXPECT_EQ(field->misspellings().size(), 1u) << "another conversation flags it again";
    // Coming back opens the conversation anew: its manual terms went with the switch to "b", so
    // "glorp" is flagged once more.
    field->updateSpellContext("a", &a, {});
    type("see you at glorp");
    EXPECT_EQ(field->misspellings().size(), 1u) << "and so does a return to the first one";

    field->closeSpellContext();
    EXPECT_FALSE(field->conversationTag());
    EXPECT_FALSE(dontFlag(menuOn(12))) << "no item while no conversation is open";
}

TEST_F(ReplyFieldTest, AMenuItemForAWordThatChangedMeanwhileDoesNothing) {
    const auto a = thread("a", "Ann");
    field->updateSpellContext("a", &a, {});
    type("glorp");
    auto item = dontFlag(menuOn(1));
    ASSERT_TRUE(item);
    // The menu item was made for "glorp", but the field now holds "blorf" at the same place. The
    // action has to notice this, or it would stop flagging a word the user did not choose.
    type("blorf");
    item->action(*item);
    EXPECT_FALSE(field->shield().manualTerms().count("glorp"));
    EXPECT_EQ(field->misspellings().size(), 1u);
}

TEST_F(ReplyFieldTest, WordsIgnoredThroughTheCheckerBecomeTheConversations) {
    const auto a = thread("a", "Ann");
    field->updateSpellContext("a", &a, {});
    // The word goes straight to the shared checker under the conversation's tag, past the field.
    // The update that follows names the same conversation, so it keeps the tag and takes the
    // ignored word over.
    SpellChecker::shared().ignoreWord("splork", *field->conversationTag());
    field->updateSpellContext("a", &a, {});
    EXPECT_TRUE(field->shield().manualTerms().count("splork"));
    // The tag is copied out first, because the field is gone when the checker is asked about it.
    const auto tag = *field->conversationTag();
    field.reset();
    EXPECT_TRUE(SpellChecker::shared().ignoredWords(tag).empty()) << "the document closes with the field";
}

// The field wants one line plus 7 points above and below when empty, a line more for each line of
// text up to five, and draws its text and placeholder inside that inset.
TEST_F(ReplyFieldTest, WantsOneToFiveLinesPlusItsInsetAndDrawsInsideIt) {
    // The plain metric serves for the growth per line and the rounded-up one for exact heights;
    // the 14 is 7 points above plus 7 below.
    const double metric = TextLayout::metricsOf(field->effectiveFont()).lineHeight();
    const double line = std::ceil(metric);
    field->setString("");
    EXPECT_DOUBLE_EQ(field->wantedHeight(), 14 + line);
    std::string text = "one";
    double previous = field->wantedHeight();
    for (int lines = 2; lines <= 5; ++lines) {
        text += "\nmore";
        field->setString(text);
        // Each added line is allowed to differ from the metric by up to a point, which leaves room
        // for rounding to whole points.
        EXPECT_NEAR(field->wantedHeight() - previous, metric, 1) << lines << " lines";
        previous = field->wantedHeight();
    }
    // Five lines plus three make eight, yet the height stays at that of five.
    field->setString(text + "\nsix\nseven\neight");
    EXPECT_DOUBLE_EQ(field->wantedHeight(), 14 + 5 * line) << "no taller than five lines";

    // Where ink falls: the placeholder of an empty field, then typed text, both inside the inset.
    auto inkStart = [&] {
        Bitmap b = renderLayerTree(*field->layer(), 0, {400, 60}, 1);
        // Both start just past the last pixel. If nothing is drawn they stay at 400 and 60 and the
        // upper bounds below fail, so an empty drawing cannot pass.
        int minX = 400, minY = 60;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 400; ++x)
                if (b.pixel(x, y).alpha > 0.25) {
                    // The two minima are kept apart and may come from different pixels. Faint
                    // pixels at the soft edge of a glyph stay below the alpha limit and do not
                    // count.
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                }
        return std::make_pair(minX, minY);
    };
    field->placeholder = "Pick a conversation";
    field->setString("");
    for (const char* shown : {"placeholder", "text"}) {
        // The first round leaves the field empty, so the ink is the placeholder's; the second puts
        // text in its place and expects the same position.
        if (std::string(shown) == "text") field->setString("Hello");
        const auto [x, y] = inkStart();
        EXPECT_GE(x, 11) << shown << ": 6 points of inset and 5 of line padding";
        // The three points beyond 11 leave room for the blank a glyph has on its left side.
        EXPECT_LE(x, 14) << shown;
        EXPECT_GE(y, 7) << shown;
        // Ink starts lower than the top of its line, so up to 7 points below the inset are
        // accepted.
        EXPECT_LE(y, 14) << shown;
    }
}

}  // namespace
}  // namespace vorn
