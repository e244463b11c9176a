// The reply field's spelling: one spell document per conversation, results dropped inside what the
// conversation protects, "Don't flag in this conversation" and what a switch of conversation forgets.
#include <gtest/gtest.h>

#include "Platform/core/RunLoop.h"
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

struct ReplyFieldTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<ReplyTextView> field = std::make_shared<ReplyTextView>();
    void SetUp() override {
        RunLoop::setMain(&loop);
        field->replyEnabled = true;
        field->setFrame(CGRect(0, 0, 400, 60));
    }
    void TearDown() override { RunLoop::setMain(nullptr); }
    void type(const std::string& text) {
        field->setString("");
        field->insertText(text);
    }
    // The menu of a right click on the character at a UTF-16 offset.
    std::shared_ptr<Menu> menuOn(std::int32_t offset) {
        auto rect = field->characterRect(offset);
        EXPECT_TRUE(rect);
        return field->menuAt(CGPoint(rect->midX(), rect->midY()));
    }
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
    type("Zorbulon said teh `qwfp` at https://zxcv.example");
    EXPECT_EQ(field->misspellings(), (std::vector<Range>{{14, 3}})) << "the name, the code and the link are left alone";
}

TEST_F(ReplyFieldTest, DontFlagLastsForTheConversationOnly) {
    const auto a = thread("a", "Ann"), b = thread("b", "Bob");
    field->updateSpellContext("a", &a, {});
    type("see you at glorp");
    ASSERT_EQ(field->misspellings(), (std::vector<Range>{{11, 5}}));
    EXPECT_FALSE(dontFlag(menuOn(1))) << "a correct word offers nothing";
    auto item = dontFlag(menuOn(12));
    ASSERT_TRUE(item);
    item->action(*item);
    EXPECT_TRUE(field->misspellings().empty());
    EXPECT_TRUE(field->shield().manualTerms().count("glorp"));

    field->updateSpellContext("b", &b, {});
    type("see you at glorp");
    EXPECT_EQ(field->misspellings().size(), 1u) << "another conversation flags it again";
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
    type("blorf");
    item->action(*item);
    EXPECT_FALSE(field->shield().manualTerms().count("glorp"));
    EXPECT_EQ(field->misspellings().size(), 1u);
}

TEST_F(ReplyFieldTest, WordsIgnoredThroughTheCheckerBecomeTheConversations) {
    const auto a = thread("a", "Ann");
    field->updateSpellContext("a", &a, {});
    SpellChecker::shared().ignoreWord("splork", *field->conversationTag());
    field->updateSpellContext("a", &a, {});
    EXPECT_TRUE(field->shield().manualTerms().count("splork"));
    const auto tag = *field->conversationTag();
    field.reset();
    EXPECT_TRUE(SpellChecker::shared().ignoredWords(tag).empty()) << "the document closes with the field";
}

}  // namespace
}  // namespace vorn
