// The provider runner and the subscription against the stand-in provider through the real shell.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>

#include "Platform/core/RunLoop.h"
#include "Vorn/tiles/messages/MessagesRunner.h"
#include "Vorn/tiles/messages/MessagesSubscription.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "tests/Vorn/tiles/messages/FakeProvider.h"

namespace vorn {
namespace {

using test::FakeProvider;

struct Outcome {
    bool done = false;
    int calls = 0;
    std::int32_t status = -1;
    std::string output;
};

// Runs one request and turns the main loop until its completion ran.
Outcome request(const MessagesRunner& runner, const std::vector<std::string>& args,
                std::optional<std::string> input = std::nullopt, double timeout = 15, size_t cap = 0) {
    auto out = std::make_shared<Outcome>();
    runner.call(args, std::move(input), timeout, [out](std::int32_t status, std::string output) {
        out->done = true;
        out->calls++;
        out->status = status;
        out->output = std::move(output);
    }, cap);
    test::eventually([&] { return out->done; }, 30, [] { RunLoop::main().runOnce(0.05); });
    RunLoop::main().drain();
    return *out;
}

TEST(MessagesRunner, ArgumentsReachTheProviderAsSingleWordsAndTextOnlyOnInput) {
    FakeProvider fake;
    MessagesRunner runner(fake.line());
    struct Case {
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {MessagesVerbs::search("two words \"quoted\" $HOME; rm -rf x")},
        {MessagesVerbs::threads({"sms", "chat"}, MessagesProvider::Health{true, {}, {}, {}, {}, {{"sms", true, {}}}})},
        {MessagesVerbs::messages("sms/42", std::string("m 7"))},
        {MessagesVerbs::react("t", "m", std::nullopt)},
    };
    for (const auto& c : cases) {
        auto got = request(runner, c.args);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(fake.runs().back(), c.args);
    }
    EXPECT_EQ(fake.runs()[1], (std::vector<std::string>{"threads", "--source", "chat,sms"}));
    EXPECT_EQ(fake.runs()[2],
              (std::vector<std::string>{"messages", "sms/42", "--around", "m 7", "--limit", "200"}));

    auto sent = request(runner, MessagesVerbs::send("t1", {}, std::nullopt), std::string("héllo; $(id)\nline 2"));
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(fake.runs().back(), (std::vector<std::string>{"send", "t1", "--stdin"}));
    EXPECT_EQ(fake.input(0), "héllo; $(id)\nline 2");
}

TEST(MessagesRunner, StatusWordsAndTheProvidersOwnWords) {
    FakeProvider fake;
    MessagesRunner runner(fake.line());
    struct Case {
        std::string output;
        int status;
        std::string text;
    };
    const std::vector<Case> cases = {
        {R"({"error":"A","reason":"B"})", 3, "threads: A: B"},
        {R"({"reason":"B"})", 3, "threads: B"},
        {"", 5, "threads: provider not ready"},
        {"", 7, "threads: exit 7"},
        {"", 2, "threads: bad input"},
        {"", 3, "threads: refused by the provider's policy"},
        {"", 4, "threads: no such thread"},
        {"[1]", 1, "threads: exit 1"},
        {R"({"error":""})", 2, "threads: bad input"},
    };
    for (const auto& c : cases) {
        fake.answer("threads", c.output, c.status);
        auto got = request(runner, {"threads"});
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(MessagesVerbs::failureText("threads", got.status, got.output), c.text);
    }
    MessagesRunner missing("/nonexistent/provider --flag");
    auto got = request(missing, {"threads"});
    EXPECT_EQ(got.status, 127);
    EXPECT_EQ(MessagesVerbs::failureText("threads", got.status, got.output), "threads: provider not found");
}

TEST(MessagesRunner, DeadlineEndsTheWholeGroupEvenWithAGrandchildHoldingOutput) {
    FakeProvider fake;
    MessagesRunner runner(fake.line());
    fake.flag("threads", "grandchild");
    fake.answer("threads", "{}");
    auto started = std::chrono::steady_clock::now();
    // The provider exits at once but leaves a child holding its output open.
    auto got = request(runner, {"threads"}, std::nullopt, 0.5);
    EXPECT_TRUE(got.done);
    EXPECT_EQ(got.calls, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    std::filesystem::remove(fake.dir() + "/answers/threads.grandchild");
    fake.flag("threads", "sleep", "30");
    got = request(runner, {"threads"}, std::nullopt, 0.5);
    EXPECT_EQ(got.status, SIGTERM);
    EXPECT_EQ(MessagesVerbs::failureText("threads", got.status, got.output), "threads: exit 15");
}

TEST(MessagesRunner, AProviderThatDoesNotReadItsInputStillCompletes) {
    FakeProvider fake;
    MessagesRunner runner(fake.line());
    fake.flag("upload", "noread");
    fake.answer("upload", R"({"v":1,"handle":"h1"})");
    auto got = request(runner, MessagesVerbs::upload("big.bin", std::nullopt), std::string(100u << 20, 'x'));
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.output, R"({"v":1,"handle":"h1"})");
}

TEST(MessagesRunner, OutputPastTheCapFailsRatherThanBeingCut) {
    FakeProvider fake;
    MessagesRunner runner(fake.line());
    fake.answer("media-bytes", std::string(5000, 'b'));
    auto got = request(runner, MessagesVerbs::mediaBytes("m1"), std::nullopt, 15, 4096);
    EXPECT_NE(got.status, 0);
    EXPECT_TRUE(got.output.empty());
    got = request(runner, MessagesVerbs::mediaBytes("m1"), std::nullopt, 15, 5000);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.output.size(), 5000u);
}

TEST(MessagesRunnerSubscription, EventsSplitAcrossReadsArriveWholeAndCloseEndsEverything) {
    FakeProvider fake;
    std::vector<SubscriptionBatch::Batch> batches;
    int ends = 0;
    auto sub = MessagesSubscription::start(
        fake.line(), [&](const SubscriptionBatch::Batch& b) { batches.push_back(b); }, [&](bool) { ends++; });
    auto turn = [] { RunLoop::main().runOnce(0.05); };
    fake.emit("{\"v\":1,\"event\":\"new_message\",\"thread\":\"sms/42\"}\n{\"v\":1,\"event\":\"new_message\",\"thread\":\"chat/7\"}\n");
    ASSERT_TRUE(test::eventually([&] { return !batches.empty(); }, 10, turn));
    ASSERT_EQ(batches[0].events.size(), 2u);
    EXPECT_EQ(batches[0].events[1].thread, "chat/7");
    EXPECT_EQ(MessagesVerbs::reloadSources({"sms/42", "chat/7"}), (std::set<std::string>{"chat", "sms"}));

    batches.clear();
    fake.emit("{\"v\":1,\"event\":\"typing\",\"thread\":\"t\u00e9\"}\n", true);
    ASSERT_TRUE(test::eventually([&] { return !batches.empty(); }, 10, turn));
    ASSERT_EQ(batches[0].typing.size(), 1u);
    EXPECT_EQ(batches[0].typing[0].thread, "t\u00e9");
    EXPECT_TRUE(batches[0].events.empty());

    ASSERT_FALSE(fake.runsOf("subscribe").empty());
    const pid_t group = sub->pid();
    ASSERT_GT(group, 1);
    EXPECT_EQ(::kill(-group, 0), 0);
    sub->close();
    EXPECT_TRUE(test::eventually([&] { return ::kill(-group, 0) != 0; }, 10, turn))
        << "the provider's shell and its sleeping children are gone";
    EXPECT_EQ(ends, 0);
}

}  // namespace
}  // namespace vorn
