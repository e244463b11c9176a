// The provider's argument lists, the sources a batch of events reloads, and the program word logged.
#include <gtest/gtest.h>

#include <clocale>

#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/messages/SubscriptionBatch.h"

namespace vorn {
namespace {

using Args = MessagesVerbs::Args;

TEST(MessagesRunnerVerbs, ArgumentLists) {
    MessagesProvider::Health withSources;
    // Only sms is listed, while the requests below also name chat: the reported sources decide
    // whether --source is sent at all, not which ids go into it.
    withSources.sources = {{"sms", true, {}}};
    MessagesProvider::Health noSources;
    struct Case {
        Args got, want;
    };
    // threads adds --source only when ids are given and the health answer lists sources; otherwise
    // the bare command goes out. The ids are sorted and joined with a comma. A path with a space
    // stays one argument, and each file gets its own --file. The text to send is not in the list;
    // --stdin stands in its place.
    const std::vector<Case> cases = {
        {MessagesVerbs::threads({}, withSources), {"threads"}},
        {MessagesVerbs::threads({"sms", "chat"}, std::nullopt), {"threads"}},
        {MessagesVerbs::threads({"sms", "chat"}, noSources), {"threads"}},
        {MessagesVerbs::threads({"sms", "chat"}, withSources), {"threads", "--source", "chat,sms"}},
        {MessagesVerbs::messages("t", std::nullopt), {"messages", "t", "--limit", "200"}},
        {MessagesVerbs::send("t", {"/a b", "h1"}, std::string("m1")),
         {"send", "t", "--stdin", "--file", "/a b", "--file", "h1", "--reply-to", "m1"}},
        {MessagesVerbs::upload("a.png", std::string("sms/1")), {"upload", "--name", "a.png", "--stdin", "--thread", "sms/1"}},
        {MessagesVerbs::react("t", "m", std::string("👍")), {"react", "t", "m", "--emoji", "👍"}},
        {MessagesVerbs::status("s1"), {"status", "s1"}},
        {MessagesVerbs::search("a b"), {"search", "a b", "--limit", "100"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(MessagesRunnerVerbs, SeenTimeUsesAPointInEveryLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer may refer to storage that the next setlocale call overwrites, so the name is
    // copied before the locale changes.
    std::string saved = old ? old : "C";
    // German writes a decimal comma, so formatting that followed the locale would give
    // 1700000000,250000.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(MessagesVerbs::seen("t", 1700000000.25), (Args{"seen", "t", "1700000000.250000"}));
    // The locale belongs to the whole process. EXPECT_EQ does not leave the test on failure, so
    // this line still runs and later tests keep their locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(MessagesRunnerVerbs, SourcesToReloadAndProgramWord) {
    struct Case {
        std::set<std::string> ids;
        std::set<std::string> sources;
    };
    // The source is the part before the slash. One id without a slash empties the whole result,
    // even beside sms/42, and an empty set given to threads means no --source filter.
    const std::vector<Case> cases = {
        {{"sms/42", "chat/7"}, {"chat", "sms"}},
        {{"sms/42", "plain"}, {}},
        {{"/x"}, {"x"}},
        {{"/"}, {}},
        {{""}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(MessagesVerbs::reloadSources(c.ids), c.sources);
    // Leading NAME=value words are skipped, which keeps a token set that way out of the log, and
    // the arguments after the program are dropped too.
    EXPECT_EQ(MessagesVerbs::programWord("TOKEN=s3cret API=x plexa provider --json"), "plexa");
    // An equals sign inside a path does not make the word an assignment.
    EXPECT_EQ(MessagesVerbs::programWord("/opt/a=b/run x"), "/opt/a=b/run");
    EXPECT_EQ(MessagesVerbs::programWord("  run"), "run");
    EXPECT_EQ(MessagesVerbs::programWord("A=1"), "");
}

TEST(MessagesRunnerVerbs, SubscriptionLinesCutAnywhereArriveOnce) {
    // The last letter of the thread is two bytes in UTF-8, so one of the cuts below falls inside a
    // character.
    const std::string line1 = "{\"v\":1,\"event\":\"new_message\",\"thread\":\"caf\xc3\xa9\"}\n";
    const std::string line2 = "{\"v\":1,\"event\":\"typing\",\"thread\":\"t\",\"on\":false}\n";
    // The broken line and the blank line between the two events must produce nothing and must not
    // stop the second event from being read.
    const std::string stream = line1 + "not json\n\n" + line2;
    // The cut runs from 0 through the full size, so an empty first piece and an empty second piece
    // are both tried.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SubscriptionBatch reader;
        auto a = reader.take(std::string_view(stream).substr(0, cut));
        auto b = reader.take(std::string_view(stream).substr(cut));
        auto c = reader.finish();
        // Which call returns an event depends on the cut, so only the sum over all three is fixed.
        size_t events = a.events.size() + b.events.size() + c.events.size();
        size_t typing = a.typing.size() + b.typing.size() + c.typing.size();
        EXPECT_EQ(events, 1u) << cut;
        EXPECT_EQ(typing, 1u) << cut;
    }
    SubscriptionBatch reader;
    // The line passes the limit before any line feed arrives.
    EXPECT_TRUE(reader.take(std::string(SubscriptionBatch::maxLine + 10, 'x')).empty());
    // The rest of the overlong line is dropped up to its line feed, and reading resumes with
    // line1, hence exactly one event.
    EXPECT_TRUE(reader.take("still the long line\n" + line1).events.size() == 1);
    // A last line without its line feed counts at the end.
    SubscriptionBatch tail;
    EXPECT_TRUE(tail.take(line1.substr(0, line1.size() - 1)).empty());
    EXPECT_EQ(tail.finish().events.size(), 1u);
}

}  // namespace
}  // namespace vorn
