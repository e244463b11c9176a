// The typing line: who is typing in the open conversation, for six seconds unless renewed or ended.
#include <gtest/gtest.h>

#include "Vorn/tiles/messages/TypingNotices.h"

namespace vorn {
namespace {

using Thread = MessagesProvider::Thread;

// The defaults make a named person; a group or a handle is given only where the wording depends on
// it.
Thread listed(const std::string& id, const std::string& name, bool group = false,
              std::optional<std::string> handle = std::nullopt) {
    Thread t;
    t.id = id;
    t.name = name;
    t.isGroup = group;
    t.handle = std::move(handle);
    return t;
}

TEST(TypingNotices, TheLineNamesWhoTypesInTheOpenConversation) {
    struct Case {
        const char* what;
        Thread thread;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a person", listed("a", "Ann"), "Ann is typing\u2026"},
        {"a group", listed("a", "Crew", true), "Someone is typing\u2026"},
        {"no name: the handle", listed("a", "", false, "+15550100"), "+15550100 is typing\u2026"},
    };
    for (const auto& c : cases) {
        TypingNotices typing;
        typing.take({{"a", true}}, 10);
        // refresh answers whether the line changed, not whether there is one: true when it appears
        // here, false a second later when it reads the same.
        EXPECT_TRUE(typing.refresh(std::string("a"), &c.thread, 10)) << c.what << ": the line appears";
        EXPECT_EQ(typing.text(), c.line) << c.what;
        EXPECT_FALSE(typing.refresh(std::string("a"), &c.thread, 11)) << c.what << ": still there";
    }
}

TEST(TypingNotices, NoticesEndByTimeByStopAndByNews) {
    TypingNotices typing;
    const Thread ann = listed("a", "Ann");
    // Two conversations are typing and neither is the open one, so any() holds while the text
    // stays empty.
    typing.take({{"a", true}, {"b", true}}, 10);
    EXPECT_FALSE(typing.refresh(std::string("c"), nullptr, 10)) << "typing elsewhere shows no line";
    EXPECT_TRUE(typing.text().empty());
    EXPECT_TRUE(typing.any());

    EXPECT_TRUE(typing.refresh(std::string("a"), &ann, 15.9));
    // The notice from 10 ends at exactly 16, whereas at 15.9 it still shows. The answer is true
    // because the line changed, this time to nothing.
    EXPECT_TRUE(typing.refresh(std::string("a"), &ann, 16)) << "six seconds on the line goes";
    EXPECT_TRUE(typing.text().empty());
    EXPECT_FALSE(typing.any());

    typing.take({{"a", true}}, 20);
    typing.take({{"a", true}}, 24);  // renewed
    // Without the renewal the notice from 20 would have ended at 26; renewed at 24 it lasts until
    // 30, so the line is back at 29.
    EXPECT_TRUE(typing.refresh(std::string("a"), &ann, 29));
    typing.take({{"a", false}}, 29.5);
    EXPECT_TRUE(typing.refresh(std::string("a"), &ann, 29.5)) << "a stop ends it at once";

    typing.take({{"a", true}}, 40);
    typing.refresh(std::string("a"), &ann, 40);
    typing.forget({"a"});
    // The time is still 40, so only forget can have ended the line, not the six seconds.
    EXPECT_TRUE(typing.refresh(std::string("a"), &ann, 40)) << "a message from them ends their typing";
}

TEST(TypingNotices, AConversationNotListedKeepsTheLastLine) {
    TypingNotices typing;
    const Thread ann = listed("a", "Ann");
    typing.take({{"a", true}}, 10);
    typing.refresh(std::string("a"), &ann, 10);
    // With no thread given there is no name to build the line from, so the text from the refresh
    // before stays.
    typing.refresh(std::string("a"), nullptr, 11);
    EXPECT_EQ(typing.text(), "Ann is typing\u2026");
    TypingNotices fresh;
    fresh.take({{"a", true}}, 10);
    fresh.refresh(std::string("a"), nullptr, 10);
    // Nothing was shown before that could be kept, so only the ellipsis stands for the unknown
    // name.
    EXPECT_EQ(fresh.text(), "\u2026");
}

}  // namespace
}  // namespace vorn
